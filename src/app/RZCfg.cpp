#include "app/RZCfg.h"

#include <QSettings>

#include <memory>

namespace {

const QString Organisation = QStringLiteral("Kestro");
const QString Application = QStringLiteral("Nalto Network");
const QString RZServerValue = QStringLiteral("RZServer");
const QString FollowValue = QStringLiteral("FollowPlannerChanges");

} // namespace

TConfiguration::TConfiguration() : TConfiguration(QString()) {}

TConfiguration::TConfiguration(const QString& settingsFile) : FSettingsFile(settingsFile) {
    FKeyPath = QStringLiteral("\\Software\\") + Organisation + QLatin1Char('\\') + Application +
               QLatin1Char('\\') + FSportName;
}

namespace {

// QSettings creates the store on first write, the platform's counterpart of
// opening the key with creation allowed.
std::unique_ptr<QSettings> OpenStore(const QString& settingsFile, const QString& sportName) {
    auto store = settingsFile.isEmpty()
                     ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                   Organisation, Application)
                     : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    if (!sportName.isEmpty())
        store->beginGroup(sportName);
    return store;
}

} // namespace

void TConfiguration::Load() {
    const auto store = OpenStore(FSettingsFile, FSportName);
    if (store->status() != QSettings::NoError)
        return;
    if (store->contains(RZServerValue))
        FRZServer = store->value(RZServerValue).toString();
    if (store->contains(FollowValue))
        FFollowPlannerChanges = store->value(FollowValue).toBool();
}

void TConfiguration::Save() {
    const auto store = OpenStore(FSettingsFile, FSportName);
    if (store->status() != QSettings::NoError)
        return;
    store->setValue(RZServerValue, FRZServer);
    if (FFollowPlannerChanges)
        store->remove(FollowValue);
    else
        store->setValue(FollowValue, false);
    // A failed write only shows in the status, which is ignored on purpose:
    // losing the server address must not stop the desk from closing.
    store->sync();
}
