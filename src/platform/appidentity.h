#ifndef APPIDENTITY_H
#define APPIDENTITY_H

// What window lists and task bars know the program by: its name, the
// desktop entry it is installed with and that entry's icon. Every window
// keeps its own title.
namespace AppIdentity {

void apply();

}

#endif
