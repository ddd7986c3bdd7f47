/*
 * Builds the German warning for a folder that a sync service appears to mirror, by putting the
 * service's name into one fixed text.
 */
#include "ui/syncedtext.h"

namespace ui {

namespace {

QString serviceName(config::SyncService service) {
    switch (service) {
        case config::SyncService::OneDrive:
            return QStringLiteral("OneDrive");
        case config::SyncService::Dropbox:
            return QStringLiteral("Dropbox");
        case config::SyncService::GoogleDrive:
            return QStringLiteral("Google Drive");
        case config::SyncService::None:
            break;
    }
    // Reached for None and for a value outside the enum, so a new service needs its own case
    // above.
    return {};
}

}  // namespace

QString syncedFolderWarning(config::SyncService service) {
    if (service == config::SyncService::None) return {};
    // "%1" stands twice in the text; a single arg() call replaces both.
    return QStringLiteral(
               "Dieser Ordner scheint von %1 synchronisiert zu werden. Ein solcher Dienst "
               "beschädigt die Git-Daten der Projekte (.git): doppelte Referenzen wie „main 2“, "
               "Konfliktkopien und Platzhalter statt Dateien. Wähle besser einen Ordner außerhalb "
               "von %1.")
        .arg(serviceName(service));
}

}  // namespace ui
