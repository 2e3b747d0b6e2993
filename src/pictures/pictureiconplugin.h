#ifndef PICTUREICONPLUGIN_H
#define PICTUREICONPLUGIN_H

#include <QIconEnginePlugin>

class QIconEngine;
class QString;

// Compiled into the program, this gives QIcon::addFile a PictureIconEngine
// for every file whose name ends in one of the keys of pictureiconplugin.json,
// the formats the program's pictures come in.
class PictureIconPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "pictureiconplugin.json")

public:
    QIconEngine *create(const QString &fileName) override;
};

#endif
