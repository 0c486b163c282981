#include <QGenericPlugin>

#include "StartupProbe.h"

// QT_PLUGIN_PATH=<build>/bench/plugins QT_QPA_GENERIC_PLUGINS="vexloraprobe:<spec>"
// loads the probe into any Qt program as the application starts.
class StartupProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startupprobe.json")
public:
    QObject *create(const QString &, const QString &spec) override { return new StartupProbe(spec); }
};

#include "StartupProbePlugin.moc"
