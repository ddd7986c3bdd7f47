/*
 * Shows a line about a newer program version, with one button to open its page and one to hide it.
 * model::UpdateCheck reads the feed and its signal leads to offer(), which stores the release in
 * shown_; both buttons work from that field. Checks start once the window has settled and then by
 * a timer. The hidden version is kept in QSettings and so outlasts the program's run.
 */
#include "ui/updatenotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "model/updatecheck.h"
#include "ui/firstframe.h"
#include "updatefeed/updatefeed.h"

namespace ui {

namespace {

// Written by "Ausblenden" and read by offer(); under another key, versions already hidden would
// appear again.
const QString kHiddenKey = QStringLiteral("hidden_update_version");

class UpdateNotice : public QWidget {
  public:
    // updates_ is a child of this widget and ends with it. prefs is only pointed to, so it must
    // outlive the notice.
    UpdateNotice(QSettings* prefs, const Services& services, std::string current)
        : prefs_(prefs),
          open_(services.open),
          updates_(new model::UpdateCheck(services.updateFeedURL, std::move(current), this)) {
        setObjectName(QStringLiteral("updateNotice"));
        // Hidden explicitly, so that showing the parent does not show the notice; only offer()
        // does.
        hide();
        text_->setObjectName(QStringLiteral("updateText"));
        text_->setTextFormat(Qt::PlainText);  // the version comes from outside
        auto* download = new QPushButton(QStringLiteral("Herunterladen"));
        download->setFlat(true);
        auto* hideButton = new QPushButton(QStringLiteral("Ausblenden"));
        hideButton->setFlat(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(text_);
        row->addWidget(download);
        row->addWidget(hideButton);
        row->addStretch(1);
        connect(download, &QPushButton::clicked, this, [this] {
            // Checked again where it is used: only such an address reaches the browser.
            if (updatefeed::allowedAddress(shown_.url)) open_(shown_.url);
        });
        connect(updates_, &model::UpdateCheck::available, this, &UpdateNotice::offer);
        connect(hideButton, &QPushButton::clicked, this, [this] {
            // Stores the version and not a mere yes, so the next one is offered again.
            prefs_->setValue(kHiddenKey, QString::fromStdString(shown_.version));
            hide();
        });
    }

    // Reads the feed through the model's check.
    void check() { updates_->run(); }

  private:
    void offer(const updatefeed::Release& release) {
        // Tests for equality: with "1.4.0" hidden, "1.4.0" is skipped and "1.5.0" is shown.
        if (prefs_->value(kHiddenKey).toString().toStdString() == release.version) return;
        shown_ = release;
        text_->setText(QStringLiteral("Version %1 ist verfügbar –")
                           .arg(QString::fromStdString(release.version)));
        show();
    }

    QSettings* prefs_;
    std::function<base::Error(const std::string&)> open_;
    model::UpdateCheck* updates_;
    updatefeed::Release shown_;
    // Created without a parent; the row layout in the constructor makes it a child of the notice.
    QLabel* text_ = new QLabel;
};

}  // namespace

QWidget* newUpdateNotice(QSettings* prefs, const Services& services, const std::string& current,
                         std::chrono::milliseconds interval) {
    auto* notice = new UpdateNotice(prefs, services, current);
    // No feed address, no checks: the notice stays hidden and no timer is made.
    if (services.updateFeedURL.empty()) return notice;
    whenSettled(notice, [notice] { notice->check(); });
    // Owned by the notice. Its first tick comes after a full interval, so the early check above is
    // needed.
    auto* daily = new QTimer(notice);
    daily->setInterval(interval);
    QObject::connect(daily, &QTimer::timeout, notice, [notice] { notice->check(); });
    daily->start();
    return notice;
}

}  // namespace ui
