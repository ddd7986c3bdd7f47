#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "applog/applog.h"

namespace applog {

namespace {

// Lines waiting for the writer are held up to here; beyond it they are counted and dropped
// (a disk that hangs must not make the program grow).
constexpr std::size_t kQueueLimit = 2000;

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;  // a batch reached the file
    std::deque<std::string> queue;
    bool writing = false;  // a batch is between the queue and the file
    std::size_t dropped = 0;
    QString folder;
    bool stopping = false;
    // A QThread, not a std::thread: Qt tidies a thread it did not start up from a watcher thread
    // of its own on Windows, which can run into the application's end and crash there.
    std::unique_ptr<QThread> thread;
    // Never ends a thread that still runs (stop() was not called): it is left to the process end.
    ~Writer() { (void)thread.release(); }
};

Writer& writer() {
    static Writer w;
    return w;
}

QString pathOf(const QString& folder, int index) {
    return QDir(folder).filePath(fileNames()[static_cast<std::size_t>(index)]);
}

// tidewillow.log becomes tidewillow.1.log, that one tidewillow.2.log; the oldest goes.
void rotate(const QString& folder) {
    QFile::remove(pathOf(folder, kFiles - 1));
    for (int i = kFiles - 2; i >= 0; --i) QFile::rename(pathOf(folder, i), pathOf(folder, i + 1));
}

void append(const QString& folder, const std::vector<std::string>& lines) {
    QFile current(pathOf(folder, 0));
    if (current.size() >= static_cast<qint64>(kFileLimit)) rotate(folder);
    QFile file(pathOf(folder, 0));
    // The folder is made here, on the writer's thread, the first time it is missing: the
    // program's start does not wait for the disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) &&
        !(QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Append))) {
        return;  // nowhere to tell it
    }
    for (const std::string& line : lines) {
        file.write(line.data(), static_cast<qint64>(line.size()));
        file.write("\n", 1);
        if (file.size() >= static_cast<qint64>(kFileLimit)) {
            file.close();
            rotate(folder);
            file.setFileName(pathOf(folder, 0));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        }
    }
}

void run() {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.stopping || (!w.queue.empty() && !w.folder.isEmpty()); });
        std::vector<std::string> lines;
        if (!w.folder.isEmpty()) {
            lines.assign(std::make_move_iterator(w.queue.begin()),
                         std::make_move_iterator(w.queue.end()));
            w.queue.clear();
            if (w.dropped) {
                lines.push_back("[log] " + std::to_string(w.dropped) + " lines dropped");
                w.dropped = 0;
            }
        }
        const QString folder = w.folder;
        const bool last = w.stopping;
        w.writing = !lines.empty();
        lock.unlock();
        for (std::string& line : lines) {
            if (line.size() > kLineLimit) line = line.substr(0, kLineLimit) + " [cut]";
            line = redact(line);
        }
        if (!lines.empty()) append(folder, lines);
        lock.lock();
        w.writing = false;
        w.written.notify_all();
        if (last && w.queue.empty()) return;
    }
}

}  // namespace

std::vector<QString> fileNames() {
    std::vector<QString> names{QStringLiteral("tidewillow.log")};
    for (int i = 1; i < kFiles; ++i) names.push_back(QStringLiteral("tidewillow.%1.log").arg(i));
    return names;
}

QString defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("logs"));
}

void start(const QString& folder) {
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    w.folder = folder;
    w.stopping = false;
    if (!w.thread) {
        w.thread.reset(QThread::create(run));
        w.thread->start();
    }
    w.wake.notify_one();
}

bool flush(std::chrono::milliseconds wait) {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    if (!w.thread || w.folder.isEmpty()) return w.queue.empty();
    return w.written.wait_for(lock, wait, [&w] { return w.queue.empty() && !w.writing; });
}

void stop() {
    Writer& w = writer();
    {
        std::lock_guard lock(w.mutex);
        if (!w.thread) return;
        w.stopping = true;
    }
    w.wake.notify_one();
    w.thread->wait();
    w.thread.reset();
    std::lock_guard lock(w.mutex);
    w.stopping = false;
    w.folder.clear();
}

QString folder() {
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    return w.folder;
}

void write(std::string_view line) {
    std::string stamped =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString() + " " +
        std::string(line);
    Writer& w = writer();
    {
        std::lock_guard lock(w.mutex);
        if (w.queue.size() >= kQueueLimit) {
            ++w.dropped;
            return;
        }
        w.queue.push_back(std::move(stamped));
    }
    w.wake.notify_one();
}

void info(std::string_view line) {
    write("INFO  " + std::string(line));
}
void error(std::string_view line) {
    write("ERROR " + std::string(line));
}

std::vector<std::string> tail(const QString& folder, std::size_t n) {
    std::deque<std::string> last;
    const auto names = fileNames();
    // Oldest file first, so the lines come out in the order they were written.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        QFile file(QDir(folder).filePath(*it));
        if (!file.open(QIODevice::ReadOnly)) continue;
        while (!file.atEnd()) {
            QByteArray line = file.readLine(static_cast<qint64>(kLineLimit) + 64);
            while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
            last.push_back(redact(line.toStdString()));
            if (last.size() > n) last.pop_front();
        }
    }
    return {last.begin(), last.end()};
}

}  // namespace applog
