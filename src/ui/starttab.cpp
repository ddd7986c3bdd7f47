#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/session.h"
#include "ui/layouthelpers.h"
#include "ui/tabs.h"

namespace ui {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString signInEventText(const model::SignInEvent& e) {
    using Kind = model::SignInEvent::Kind;
    switch (e.kind) {
    case Kind::CodeRequestFailed:
        return QStringLiteral("Anmeldung konnte nicht gestartet werden: ") +
               text(e.error.message());
    case Kind::CodeShown:
        if (e.browserOpened) {
            return QStringLiteral("Bitte im Browser bestätigen (Code ") + text(e.code.UserCode) +
                   QStringLiteral(")…");
        }
        return QStringLiteral("Browser konnte nicht automatisch geöffnet werden. Bitte öffne ") +
               text(e.code.VerifyURL) + QStringLiteral(" und gib den Code ") +
               text(e.code.UserCode) + QStringLiteral(" ein.");
    case Kind::PollFailed:
        return QStringLiteral("Anmeldung fehlgeschlagen: ") + text(e.error.message());
    case Kind::StoreFailed:
        return QStringLiteral(
                   "Angemeldet, das Token konnte aber nicht sicher gespeichert werden: ") +
               text(e.error.message());
    }
    return {};
}

}  // namespace

QWidget* newStartTab(model::Session* session) {
    auto* tab = new QWidget;

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("startStatus"));
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* explanation = new QLabel(QStringLiteral(
        "Die Anmeldung läuft im Browser über deinen tidewillow-Account. Nach der Bestätigung dort "
        "wird die Sitzung sicher im System-Keyring gespeichert."));
    explanation->setWordWrap(true);

    auto* signIn = new QPushButton(QStringLiteral("Im Browser anmelden"));
    signIn->setObjectName(QStringLiteral("signInButton"));
    auto* signOut = new QPushButton(QStringLiteral("Abmelden"));
    signOut->setObjectName(QStringLiteral("signOutButton"));

    // The buttons follow the session; until the stored token has been read neither is shown,
    // so the wrong one never flickers up.
    auto showState = [=] {
        using State = model::Session::State;
        const State state = session->state();
        signIn->setVisible(state == State::SignedOut || state == State::SigningIn);
        signIn->setEnabled(state == State::SignedOut);
        signOut->setVisible(state == State::SignedIn || state == State::SigningOut);
        signOut->setEnabled(state == State::SignedIn);
    };
    // The state before the last change, so each text belongs to a transition.
    auto previous = std::make_shared<model::Session::State>(session->state());
    QObject::connect(session, &model::Session::stateChanged, tab, [=] {
        using State = model::Session::State;
        const State from = *previous;
        const State to = session->state();
        *previous = to;
        showState();
        if (to == State::SignedIn) {
            status->setText(QStringLiteral("Angemeldet."));
        } else if (to == State::SigningOut) {
            status->setText(QStringLiteral("Melde ab…"));
        } else if (to == State::SigningIn) {
            status->setText(QStringLiteral("Fordere Anmeldung an…"));
        } else if (to == State::SignedOut) {
            if (session->ending() == model::Session::Ending::Expired && from == State::SignedIn) {
                status->setText(
                    QStringLiteral("Deine Anmeldung ist abgelaufen. Bitte melde dich erneut an."));
            } else if (from == State::SigningOut) {
                status->setText(QStringLiteral("Abgemeldet."));
            }
            // Other ways into "signed out" (no stored token, a failed sign-in) keep their text.
        }
    });
    QObject::connect(session, &model::Session::signInEvent, tab,
                     [status](const model::SignInEvent& e) { status->setText(signInEventText(e)); });
    QObject::connect(signIn, &QPushButton::clicked, session, &model::Session::signIn);
    QObject::connect(signOut, &QPushButton::clicked, session, &model::Session::signOut);
    showState();
    if (session->signedIn()) status->setText(QStringLiteral("Angemeldet."));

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
