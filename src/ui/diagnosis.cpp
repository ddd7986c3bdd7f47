/*
 * Builds one plain-text report by collecting lines in a vector and joining them at the end.
 * toolLine turns each check result into a line and serves both the separate git entry and the list
 * below it. The log tail is read last, after a flush, and redaction happens in the final loop, so
 * a line added anywhere before that loop is covered too.
 */
#include "ui/diagnosis.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>

#include "applog/applog.h"
#include "tidewillow_version.h"

namespace ui {

namespace {

std::string toolLine(const systemcheck::Result& r) {
    if (!r.Found) return r.Tool.Name + ": not found";
    // An error outranks a version: a tool that was found but failed its query shows the error even
    // if both are set.
    if (!r.Error.empty()) return r.Tool.Name + ": error: " + r.Error;
    return r.Tool.Name + ": " + (r.Version.empty() ? std::string("found") : r.Version);
}

}  // namespace

std::string diagnosisText(const std::vector<systemcheck::Result>& results, const QString& rootDir,
                          const QString& logFolder) {
    std::vector<std::string> lines;
    lines.push_back(std::string("tidewillow ") + TIDEWILLOW_VERSION);
    lines.push_back("System: " + QSysInfo::prettyProductName().toStdString() + " (" +
                    QSysInfo::kernelType().toStdString() + " " +
                    QSysInfo::kernelVersion().toStdString() + ", " +
                    QSysInfo::currentCpuArchitecture().toStdString() + ")");
    lines.push_back(std::string("Qt: ") + qVersion());
    std::string git = "not checked yet";
    for (const auto& r : results) {
        // The line starts with "Git: ", which is five characters, so "Git: 2.43.0" leaves "2.43.0"
        // for the lowercase label below. Another tool name here would need another offset.
        if (r.Tool.Name == "Git") git = toolLine(r).substr(5);
    }
    lines.push_back("git: " + git);
    lines.push_back("System check:");
    if (results.empty()) lines.push_back("  not run yet");
    for (const auto& r : results) lines.push_back("  " + toolLine(r));
    // A root folder not made yet lies on the drive of its nearest existing parent.
    QString existing = rootDir;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).path();
        // The path of a drive's root is that root again, so without this stop a missing drive
        // would keep the loop running forever.
        if (up == existing) break;
        existing = up;
    }
    const QStorageInfo storage(existing);
    lines.push_back("Root folder: " + rootDir.toStdString() + ", " +
                    (storage.isValid()
                         ? std::to_string(storage.bytesAvailable() / (1024 * 1024)) + " MiB free"
                         : std::string("free space unknown")));
    lines.push_back("Log (last " + std::to_string(kDiagnosisLogLines) + " lines):");
    // The lines written just before the copy are part of it.
    applog::flush(std::chrono::seconds(2));
    for (std::string& line : applog::tail(logFolder, kDiagnosisLogLines)) {
        lines.push_back(std::move(line));
    }
    std::string text;
    for (const std::string& line : lines) text += applog::redact(line) + "\n";
    return text;
}

}  // namespace ui
