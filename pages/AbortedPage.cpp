/*
 * Builds the aborted page from a StepResult: a short message, the page's HTML and a data URL that
 * carries it. Each of them shows the failure's reason when the run failed and the stopped wording
 * otherwise; the URL wraps the same HTML.
 */
#include "pages/AbortedPage.h"

#include "document/PagePolicy.h"
#include "pages/SaveSteps.h"

#include <QByteArray>
#include <QFile>

namespace {

QString reasonText(const StepResult& why) {
    // The reason comes as bytes in a std::string; they are read the way Qt reads a file name from
    // the system.
    return QFile::decodeName(QByteArray::fromStdString(why.reason));
}

} // namespace

QString AbortedMessage(const StepResult& why) {
    return why.failed() ? QString::fromLatin1(kAbortedBecause).arg(reasonText(why))
                        : QString::fromLatin1(kAbortedText);
}

QString AbortedPageHtml(const QString& fileName, const StepResult& why) {
    const QString heading = QString::fromLatin1(kAbortedPageHeading).arg(fileName);
    const QString line = why.failed() ? QString::fromLatin1(kAbortedPageReason).arg(reasonText(why))
                                      : QString::fromLatin1(kAbortedPageStopped);
    // One arg call fills %1 to %4 in a single pass, so a "%2" inside the file name is not replaced
    // again. The title, heading and line are HTML-escaped first, so a name holding "<" or "&"
    // shows as text; the policy goes in as written.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"%4\">"
               "<title>%1</title>\n"
               "<style>\n"
               "html, body { height: 100%; margin: 0; background: #ffffff; color: #202020;"
               " font-family: sans-serif; }\n"
               "body { display: flex; align-items: center; justify-content: center; }\n"
               "div { max-width: 80%; padding: 16px 24px; border-left: 4px solid #f3a72c;"
               " overflow-wrap: anywhere; }\n"
               "h1 { font-size: 16px; margin: 0 0 8px 0; }\n"
               "p { font-size: 13px; margin: 0; }\n"
               "</style></head>\n"
               "<body><div><h1>%2</h1><p>%3</p></div></body></html>\n")
        .arg(QString::fromLatin1(kAbortedPageTitle).toHtmlEscaped(), heading.toHtmlEscaped(),
             line.toHtmlEscaped(),
             QString::fromLatin1(kPagePolicy.data(), qsizetype(kPagePolicy.size())));
}

QUrl AbortedPageUrl(const QString& fileName, const StepResult& why) {
    // The UTF-8 bytes of the page are base64-encoded, so "#", "%" and spaces in the HTML are not
    // read as parts of the address.
    return QUrl(QStringLiteral("data:text/html;charset=utf-8;base64,") +
                QString::fromLatin1(AbortedPageHtml(fileName, why).toUtf8().toBase64()));
}
