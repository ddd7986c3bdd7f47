// The words for the errors of the service and the way to it: httpclient, apierror, deviceauth.
#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "deviceauth/client.h"
#include "httpclient/client.h"
#include "ui/errortext.h"
#include "ui/errorwords.h"

namespace ui::words {

namespace {

// Opens the message both for an answer that broke a reading rule and for a reading that was
// stopped.
constexpr const char* kNotReadable = "Antwort des Dienstes nicht lesbar: ";

// The names carry their article because readingText puts them on both sides of "erwartet,
// erhalten": "ein Text erwartet, erhalten: null". Without a default case, a compiler can warn when
// a new Shape is left out; such a value ends at the last return.
const char* shapeText(apierror::Shape s) {
    using apierror::Shape;
    switch (s) {
        case Shape::Null:
            return "null";
        case Shape::Object:
            return "ein Objekt";
        case Shape::List:
            return "eine Liste";
        case Shape::Text:
            return "ein Text";
        case Shape::Boolean:
            return "ein Wahrheitswert";
        case Shape::Whole:
            return "eine ganze Zahl";
        case Shape::Whole64:
            return "eine ganze Zahl im Bereich 64 Bit";
        case Shape::Fraction:
            return "eine Kommazahl";
        case Shape::Unknown:
            break;
    }
    return "ein unbekannter Wert";
}

// The meaning of e.number depends on the kind: a character position for SyntaxAt, a size in bytes
// for TooLarge, the exceeded limit for the depth and count kinds. WrongType ignores it and uses
// the two shapes instead.
std::string readingText(const apierror::ReadingError& e) {
    using K = apierror::ReadingError::Kind;
    const std::string n = std::to_string(e.number);
    // An empty path gives "Antwort: mehr als 5 Einträge"; otherwise the path stands there in
    // quotes.
    const std::string where = e.path.empty() ? std::string("Antwort") : "\"" + e.path + "\"";
    switch (e.kind) {
        case K::Empty:
            return "leere Antwort";
        case K::Syntax:
            return "kein gültiges JSON";
        case K::SyntaxAt:
            return "kein gültiges JSON (Zeichen " + n + ")";
        case K::NumberRange:
            return "kein gültiges JSON (Zahl außerhalb des Wertebereichs)";
        case K::TooDeep:
            return "zu tief verschachtelt (mehr als " + n + " Ebenen)";
        case K::TooManyValues:
            return "mehr als " + n + " Werte";
        case K::TooLarge: {
            constexpr std::uint64_t MiB = 1024 * 1024;
            // Whole mebibytes are shortened, everything else stays exact: 2097152 becomes "2 MiB",
            // 1572864 stays "1572864 Bytes".
            return "Antwort größer als " + (e.number >= MiB && e.number % MiB == 0
                                                ? std::to_string(e.number / MiB) + " MiB"
                                                : n + " Bytes");
        }
        case K::WrongType:
            return where + ": " + shapeText(e.expected) +
                   " erwartet, erhalten: " + shapeText(e.got);
        case K::TooManyItems:
            return where + ": mehr als " + n + " Einträge";
    }
    return {};
}

}  // namespace

// Tries the fixed errors first, then the payload types. nullopt means that the error is none of
// these and leaves the wording to the caller.
std::optional<std::string> service(const base::Error& err) {
    if (err == httpclient::ErrTimeout) return "Zeitüberschreitung beim Warten auf den Server";
    if (err == httpclient::ErrBadAddress) return "ungültige Adresse";
    if (err == deviceauth::ErrAccessDenied) return "Anmeldung im Browser abgelehnt";
    if (err == deviceauth::ErrExpired) return "Gerätecode abgelaufen";
    if (const auto* e = err.payload<apierror::Error>()) {
        // The message sent by the service wins; status and code are the fallback when it is empty.
        if (!e->Message.empty()) return e->Message;
        return "tidewillow-API-Fehler (" + std::to_string(e->StatusCode) + "): " + e->Code;
    }
    if (const auto* e = err.payload<apierror::ReadingError>())
        return kNotReadable + readingText(*e);
    // Here the payload only marks that reading stopped; the reason is in the cause, which
    // errorText puts into words.
    if (err.payload<apierror::ReadingStopped>()) return kNotReadable + errorText(err.cause());
    return std::nullopt;
}

}  // namespace ui::words
