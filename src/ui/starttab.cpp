#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "base/worker.h"
#include "deviceauth/client.h"
#include "session/session.h"
#include "tidewillowapi/client.h"
#include "ui/layouthelpers.h"
#include "ui/starttab.h"
#include "ui/tabs.h"

namespace ui {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Only web addresses go to the default handler; anything else counts as "could not open".
bool isWebAddress(const std::string& url) {
    const QString scheme = QUrl(text(url)).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

}  // namespace

void refreshAccountLabel(QLabel* label, const std::string& token, const Services& services) {
    const base::UiPost post(label);
    base::startWorker([post, label, token, baseURL = services.apiBaseURL] {
        const auto client = tidewillowapi::NewClient(baseURL, token);
        const auto ctx = base::Context::withTimeout(base::appContext(), std::chrono::seconds(10));
        auto account = client.GetAccount(ctx);
        if (!account.ok() || account->Handle.empty()) return;
        post([label, handle = account->Handle] {
            label->setText(QStringLiteral("Angemeldet als ") + text(handle));
        });
    });
}

QWidget* newStartTab(QLabel* accountLabel, const Services& services) {
    auto* tab = new QWidget;

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("startStatus"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* explanation = new QLabel(QStringLiteral(
        "Die Anmeldung läuft im Browser über deinen tidewillow-Account. Nach der Bestätigung dort "
        "wird die Sitzung sicher im System-Keyring gespeichert."));
    explanation->setWordWrap(true);

    auto* signIn = new QPushButton(QStringLiteral("Im Browser anmelden"));
    signIn->setObjectName(QStringLiteral("signInButton"));
    auto* signOut = new QPushButton(QStringLiteral("Abmelden"));
    signOut->setObjectName(QStringLiteral("signOutButton"));

    // The context of the latest sign-in; only the UI thread touches it.
    auto cancelSignIn = std::make_shared<std::optional<base::Context>>();
    // A waiting sign-in ends with its tab instead of polling on until its code expires.
    QObject::connect(tab, &QObject::destroyed, [cancelSignIn] {
        if (*cancelSignIn) (*cancelSignIn)->cancel();
    });

    auto setLoggedIn = [signIn, signOut](bool loggedIn) {
        signIn->setVisible(!loggedIn);
        signIn->setEnabled(!loggedIn);
        signOut->setVisible(loggedIn);
        signOut->setEnabled(loggedIn);
    };

    const base::UiPost post(tab);

    QObject::connect(signIn, &QPushButton::clicked, tab, [=] {
        if (*cancelSignIn) (*cancelSignIn)->cancel();
        const base::Context ctx = base::Context::withCancel(base::appContext());
        *cancelSignIn = ctx;
        signIn->setEnabled(false);
        status->setText(QStringLiteral("Fordere Anmeldung an…"));
        const auto client = deviceauth::NewClient(services.apiBaseURL);

        base::startWorker([=] {
            auto code = client.RequestCode(ctx);
            if (!code.ok()) {
                // A newer sign-in or a sign-out cancelled this one: it must not touch their texts.
                if (ctx.err()) return;
                post([=, err = code.error()] {
                    status->setText(QStringLiteral("Anmeldung konnte nicht gestartet werden: ") +
                                    text(err.message()));
                    signIn->setEnabled(true);
                });
                return;
            }
            const deviceauth::DeviceCode dc = code.value();
            const bool opened = isWebAddress(dc.VerifyURL) && !services.open(dc.VerifyURL);
            post([=] {
                if (ctx.err()) return;
                if (opened) {
                    status->setText(QStringLiteral("Bitte im Browser bestätigen (Code ") +
                                    text(dc.UserCode) + QStringLiteral(")…"));
                } else {
                    status->setText(
                        QStringLiteral("Browser konnte nicht automatisch geöffnet werden. Bitte "
                                       "öffne ") +
                        text(dc.VerifyURL) + QStringLiteral(" und gib den Code ") +
                        text(dc.UserCode) + QStringLiteral(" ein."));
                }
            });

            auto token = client.PollToken(ctx, dc, nullptr);
            if (!token.ok()) {
                if (ctx.err()) return;  // cancelled: ends silently
                post([=, err = token.error()] {
                    status->setText(QStringLiteral("Anmeldung fehlgeschlagen: ") +
                                    text(err.message()));
                    signIn->setEnabled(true);
                });
                return;
            }
            if (base::Error err = session::SaveToken(token.value())) {
                post([=] {
                    status->setText(QStringLiteral("Angemeldet, das Token konnte aber nicht sicher "
                                                   "gespeichert werden: ") +
                                    text(err.message()));
                    signIn->setEnabled(true);
                });
                return;
            }
            // One hand-over: "Angemeldet." shows before the header can change.
            post([=, token = token.value()] {
                status->setText(QStringLiteral("Angemeldet."));
                setLoggedIn(true);
                refreshAccountLabel(accountLabel, token, services);
            });
        });
    });

    QObject::connect(signOut, &QPushButton::clicked, tab, [=] {
        if (*cancelSignIn) (*cancelSignIn)->cancel();
        signOut->setEnabled(false);
        status->setText(QStringLiteral("Melde ab…"));
        const auto client = deviceauth::NewClient(services.apiBaseURL);
        base::startWorker([=] {
            const auto stored = session::LoadToken(session::WorkerCallLimit);
            if (stored.found && !stored.error) {
                const auto ctx =
                    base::Context::withTimeout(base::appContext(), std::chrono::seconds(10));
                (void)client.Logout(ctx, stored.token);
            }
            (void)session::ClearToken();
            post([=] {
                status->setText(QStringLiteral("Abgemeldet."));
                setLoggedIn(false);
                accountLabel->clear();
            });
        });
    });

    const auto stored = session::LoadToken(session::UiCallLimit);
    if (stored.found && !stored.error) {
        status->setText(QStringLiteral("Angemeldet."));
        setLoggedIn(true);
        refreshAccountLabel(accountLabel, stored.token, services);
    } else {
        setLoggedIn(false);
    }

    auto* title = new QLabel(QStringLiteral("Willkommen bei tidewillow"));
    setBold(title);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(title);
    layout->addWidget(explanation);
    layout->addWidget(signIn, 0, Qt::AlignLeft);
    layout->addWidget(signOut, 0, Qt::AlignLeft);
    layout->addWidget(status);
    layout->addStretch(1);
    return tab;
}

}  // namespace ui
