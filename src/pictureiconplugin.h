#ifndef PICTUREICONPLUGIN_H
#define PICTUREICONPLUGIN_H

#include <QIconEnginePlugin>

class QIconEngine;
class QString;

// Compiled into the program, this gives QIcon::addFile a PictureIconEngine
// for every file whose name ends in one of the keys of pictureiconplugin.json,
// the formats the program's pictures come in. Its price: Qt reads a
// compiled-in plug-in's description anew at every look-up of an image
// format or icon engine, in any screen; that costs less than the pictures'
// reads it saves.
class PictureIconPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "pictureiconplugin.json")

public:
    QIconEngine *create(const QString &fileName) override;
};

#endif
