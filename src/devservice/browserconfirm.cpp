/*
 * Answers a waiting sign-in over HTTP without a browser: it takes the server and the user code
 * from the verification address, posts the form and reports any status but 200 as an error.
 */
#include "devservice/browserconfirm.h"

#include <httplib.h>

#include <QUrl>
#include <QUrlQuery>

namespace devservice {

base::Error answerInBrowser(const std::string& verifyUrl, bool confirm) {
    const QUrl url(QString::fromStdString(verifyUrl));
    const QString code = QUrlQuery(url).queryItemValue("code", QUrl::FullyDecoded);
    // port() is -1 when the address names none, so the port has to be written out, even port 80.
    if (!url.isValid() || url.scheme() != "http" || url.port() <= 0 || code.isEmpty()) {
        return base::Error::make("keine Bestätigungsadresse des Demo-Dienstes: " + verifyUrl);
    }
    httplib::Client client(url.host().toStdString(), url.port());
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(15));
    const httplib::Params form = {{"code", code.toStdString()},
                                  {"action", confirm ? "confirm" : "deny"}};
    // path() leaves out the query; the code travels in the form body instead.
    const auto res = client.Post(url.path().toStdString(), form);
    if (!res)
        return base::Error::make("Bestätigungsseite nicht erreichbar: " +
                                 httplib::to_string(res.error()));
    // httplib does not follow redirects by default, so a redirect ends here as an error too.
    if (res->status != 200) {
        return base::Error::make("Bestätigungsseite antwortet mit Status " +
                                 std::to_string(res->status));
    }
    return {};
}

}  // namespace devservice
