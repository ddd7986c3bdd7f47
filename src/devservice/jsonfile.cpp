/*
 * Reads and writes whole JSON files and reports failures as error values with a German message
 * that names the path.
 */
#include "devservice/jsonfile.h"

#include <QFile>
#include <QSaveFile>

namespace devservice {

base::Result<nlohmann::json> readJsonFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return base::Error::make(path +
                                 " kann nicht gelesen werden: " + file.errorString().toStdString());
    }
    const QByteArray data = file.readAll();
    // The last argument turns exceptions off, so bad input, including an empty file, yields a
    // discarded value.
    auto value = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (value.is_discarded()) return base::Error::make(path + " ist kein gültiges JSON");
    return value;
}

base::Error writeJsonFile(const std::string& path, const nlohmann::json& value) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return base::Error::make(
            path + " kann nicht geschrieben werden: " + file.errorString().toStdString());
    }
    // Applied to the temporary file before any content is in it, so the data is not readable by
    // others in between.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = value.dump(2) + "\n";
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        return base::Error::make(
            path + " kann nicht geschrieben werden: " + file.errorString().toStdString());
    }
    return {};
}

}  // namespace devservice
