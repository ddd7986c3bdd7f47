/*
 * Builds the start page, which mirrors the session: clicks go to the session, and the page changes
 * when its signals come back. stateChanged drives the buttons and the texts for signing in and
 * out, while signInEvent supplies the code or the reason for a failure. Both signals write to the
 * same status label, so their order decides which text remains. A separate box with the code and a
 * countdown appears on CodeShown and goes at the next state change or other event.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "model/session.h"
#include "ui/layouthelpers.h"
#include "ui/tabs.h"
#include "ui/text.h"

namespace ui {

namespace {

// The kind decides which fields are read: the failure kinds use e.error, CodeShown uses e.code and
// browserOpened.
QString signInEventText(const model::SignInEvent& e) {
    using Kind = model::SignInEvent::Kind;
    switch (e.kind) {
        case Kind::CodeRequestFailed:
            return QStringLiteral("Anmeldung konnte nicht gestartet werden: ") +
                   errorQText(e.error);
        case Kind::CodeShown:
            // With the browser open the code is enough to compare. Otherwise the text must also
            // carry the address, which the user can select in the status label and open by hand.
            if (e.browserOpened) {
                return QStringLiteral("Bitte im Browser bestätigen (Code ") +
                       text(e.code.UserCode) + QStringLiteral(")…");
            }
            return QStringLiteral(
                       "Browser konnte nicht automatisch geöffnet werden. Bitte öffne ") +
                   text(e.code.VerifyURL) + QStringLiteral(" und gib den Code ") +
                   text(e.code.UserCode) + QStringLiteral(" ein.");
        case Kind::PollFailed:
            return QStringLiteral("Anmeldung fehlgeschlagen: ") + errorQText(e.error);
        case Kind::StoreFailed:
            return QStringLiteral(
                       "Angemeldet, das Token konnte aber nicht sicher gespeichert werden: ") +
                   errorQText(e.error);
    }
    return {};
}

}  // namespace

// May be called in any session state: the current one is read once while building, later ones
// arrive by signal. The handlers keep session as a plain pointer, so it must live as long as the
// page is in use.
QWidget* newStartTab(model::Session* session) {
    auto* tab = new QWidget;

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("startStatus"));
    status->setWordWrap(true);
    // The label shows error texts and an address from outside; as plain text, any markup in them
    // appears literally.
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

    // While a sign-in waits for the browser: the code once more, large and selectable, a way to
    // copy it and to open the page again, and how long the code stays valid.
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("signInWaiting"));
    auto* code = new QLabel;
    code->setObjectName(QStringLiteral("signInCode"));
    code->setTextFormat(Qt::PlainText);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont big = code->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code->setFont(big);
    auto* copy = new QPushButton(QStringLiteral("Code kopieren"));
    auto* reopen = new QPushButton(QStringLiteral("Seite erneut öffnen"));
    auto* remaining = new QLabel;
    remaining->setObjectName(QStringLiteral("signInRemaining"));
    auto* waitingButtons = new QHBoxLayout;
    waitingButtons->setContentsMargins(0, 0, 0, 0);
    waitingButtons->addWidget(copy);
    waitingButtons->addWidget(reopen);
    waitingButtons->addWidget(remaining);
    waitingButtons->addStretch(1);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->addWidget(code);
    waitingLayout->addLayout(waitingButtons);
    // An explicit hide also holds when the page itself is shown, so the box stays away until a
    // code arrives.
    waiting->hide();

    // One event shared by the countdown, both buttons and the signal handler. They hold the same
    // pointer, so after a new code they all work with the new values. It is blank until the first
    // CodeShown, but the box is hidden until then.
    auto shownCode = std::make_shared<model::SignInEvent>();
    // A child of the box, so it is deleted with it and cannot fire on labels that are gone.
    auto* countdown = new QTimer(waiting);
    countdown->setInterval(1000);
    // Recomputed from expiresAt at each tick instead of counting down, so late ticks add no error.
    // The steady clock is not affected when the system time is changed.
    auto showRemaining = [remaining, shownCode] {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            shownCode->expiresAt - std::chrono::steady_clock::now());
        // After expiry the difference turns negative; the clamp holds the display at 0:00. The
        // timer itself runs on until endWaiting stops it.
        const long long s = std::max<long long>(0, left.count());
        // Seconds are padded to two digits: 754 left gives "12:34", 65 gives "1:05".
        remaining->setText(
            QStringLiteral("Noch %1:%2 gültig").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
    };
    QObject::connect(countdown, &QTimer::timeout, waiting, showRemaining);
    // Harmless when nothing is waiting, so it can be tied to every state change.
    auto endWaiting = [waiting, countdown] {
        countdown->stop();
        waiting->hide();
    };
    QObject::connect(copy, &QPushButton::clicked, waiting, [shownCode] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(shownCode->code.UserCode));
    });
    QObject::connect(reopen, &QPushButton::clicked, waiting,
                     [session, shownCode] { (void)session->openPage(shownCode->code.VerifyURL); });
    QObject::connect(
        session, &model::Session::signInEvent, waiting, [=](const model::SignInEvent& e) {
            // Any other kind reports a failure, after which the code is of no more use. Because
            // stateChanged closes the box too, CodeShown has to come after the change to
            // SigningIn; a state change following it would hide the code again.
            if (e.kind != model::SignInEvent::Kind::CodeShown) return endWaiting();
            *shownCode = e;
            code->setText(text(e.code.UserCode));
            // Only a web address is opened again.
            const QString scheme = QUrl(text(e.code.VerifyURL)).scheme().toLower();
            reopen->setVisible(scheme == QLatin1String("https") || scheme == QLatin1String("http"));
            // Fills the label before the box appears; the timer's first tick comes a second later
            // and would leave an old or empty text until then.
            showRemaining();
            countdown->start();
            waiting->show();
        });
    // The code belongs to one sign-in: it goes whenever a sign-in starts or ends.
    QObject::connect(session, &model::Session::stateChanged, waiting, endWaiting);

    // The buttons follow the session; until the stored token has been read neither is shown,
    // so the wrong one never flickers up.
    auto showState = [=] {
        using State = model::Session::State;
        const State state = session->state();
        // During a transition the button stays visible but disabled: SigningIn greys out the
        // sign-in button, SigningOut the sign-out button. That blocks a second click without
        // making the layout jump. A state named in none of these lines hides both.
        signIn->setVisible(state == State::SignedOut || state == State::SigningIn);
        signIn->setEnabled(state == State::SignedOut);
        signOut->setVisible(state == State::SignedIn || state == State::SigningOut);
        signOut->setEnabled(state == State::SignedIn);
    };
    // The state before the last change, so each text belongs to a transition.
    auto previous = std::make_shared<model::Session::State>(session->state());
    QObject::connect(session, &model::Session::stateChanged, tab, [=] {
        using State = model::Session::State;
        // The signal carries no old state, so it is taken from previous before that is
        // overwritten. The pointer is shared because a lambda's own copies are constant.
        const State from = *previous;
        const State to = session->state();
        *previous = to;
        showState();
        if (to == State::SignedIn) {
            status->setText(QStringLiteral("Angemeldet."));
        } else if (to == State::SigningOut) {
            status->setText(QStringLiteral("Melde ab…"));
        } else if (to == State::SigningIn) {
            // Stands until the first signInEvent replaces it with the code or an error.
            status->setText(QStringLiteral("Fordere Anmeldung an…"));
        } else if (to == State::SignedOut) {
            // Expiry is reported only when leaving SignedIn. A failed sign-in goes from SigningIn
            // to SignedOut and keeps its error text, whatever ending() says.
            if (session->ending() == model::Session::Ending::Expired && from == State::SignedIn) {
                status->setText(
                    QStringLiteral("Deine Anmeldung ist abgelaufen. Bitte melde dich erneut an."));
            } else if (from == State::SigningOut) {
                // A failed removal does not undo the sign-out: the state is SignedOut either way,
                // and the text reports both facts.
                const base::Error& removal = session->tokenRemovalError();
                status->setText(
                    removal ? QStringLiteral("Abgemeldet. Das Token konnte aber nicht aus dem "
                                             "System-Keyring entfernt werden: ") +
                                  errorQText(removal)
                            : QStringLiteral("Abgemeldet."));
            }
            // Other ways into "signed out" (no stored token, a failed sign-in) keep their text.
        }
    });
    // Whichever signal comes last owns the label. The StoreFailed text survives only if it is
    // emitted after the change to SignedIn, since that change writes "Angemeldet.".
    QObject::connect(
        session, &model::Session::signInEvent, tab,
        [status](const model::SignInEvent& e) { status->setText(signInEventText(e)); });
    // The click changes nothing on the page itself; the buttons follow once the session reports
    // its new state.
    QObject::connect(signIn, &QPushButton::clicked, session, &model::Session::signIn);
    QObject::connect(signOut, &QPushButton::clicked, session, &model::Session::signOut);
    // stateChanged reports later changes only, so the state at building time is applied by hand.
    showState();
    // Covers a session that was signed in before the page existed, for which no signal will come.
    if (session->signedIn()) status->setText(QStringLiteral("Angemeldet."));

    auto* title = new QLabel(QStringLiteral("Willkommen bei tidewillow"));
    setBold(title);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(title);
    layout->addWidget(explanation);
    // At most one of the two buttons is visible and a hidden one takes no space, so they seem to
    // share one place.
    layout->addWidget(signIn, 0, Qt::AlignLeft);
    layout->addWidget(signOut, 0, Qt::AlignLeft);
    layout->addWidget(status);
    layout->addWidget(waiting);
    layout->addStretch(1);
    return tab;
}

}  // namespace ui
