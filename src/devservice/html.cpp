/*
 * Builds the service's HTML pages as strings. htmlPage() puts a title and a finished body into one
 * fixed frame with its styles inline, so a page needs no further request, and it uses escapeHtml()
 * for the title alone.
 */
#include "devservice/html.h"

namespace devservice {

// Works in a single pass, so the ampersands it adds are not escaped again. Text must go through it
// once only: "a&b" becomes "a&amp;b", and a second call would make that "a&amp;amp;b". Bytes of
// UTF-8 letters such as "ü" pass unchanged.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The body is inserted as it is, so callers must escape any outside text in it themselves.
std::string htmlPage(const std::string& title, const std::string& body) {
    return "<!doctype html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escapeHtml(title) +
           " – tidewillow</title>\n<style>\n"
           "body{font-family:system-ui,sans-serif;max-width:36rem;margin:3rem auto;padding:0 1rem;"
           "color:#1d2a33;line-height:1.5}\n"
           ".code{font:bold 1.8rem monospace;letter-spacing:.15em;padding:.5rem "
           "1rem;background:#eef3f6;"
           "border-radius:.4rem;display:inline-block}\n"
           "button{font-size:1rem;padding:.5rem 1.2rem;margin-right:.5rem;border-radius:.3rem;"
           "border:1px solid #6b7c88;background:#fff;cursor:pointer}\n"
           "button.primary{background:#0f6e8c;border-color:#0f6e8c;color:#fff}\n"
           "code{background:#eef3f6;padding:0 .25rem}\n"
           "</style>\n</head>\n<body>\n<p><strong>tidewillow</strong> · Demo-Dienst</p>\n" +
           body + "\n</body>\n</html>\n";
}

}  // namespace devservice
