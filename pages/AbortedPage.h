#pragma once
// The page that takes the waiting page's place in the Standard preview's
// browser when the preview ends without a rendition: nothing could be
// recovered from the file, and why. It is carried in its own address (a data
// URL), so it needs no file in the work folder, which goes at the run's end.

#include "pages/StepResult.h"

#include <QString>
#include <QUrl>

// The page's texts: its title, its heading (with the file's name), the line
// with the reason of a failure, and the line after a Stop.
inline constexpr char kAbortedPageTitle[] = "Repairing process aborted.";
inline constexpr char kAbortedPageHeading[] = "Nothing could be recovered from %1.";
inline constexpr char kAbortedPageReason[] = "Reason: %1.";
inline constexpr char kAbortedPageStopped[] =
    "The process was stopped before the document could be read.";

// "Repairing process aborted." for a run that ended without a result, with
// the reason when it failed: the last words of the save page and of the
// Advanced preview's log.
QString AbortedMessage(const StepResult& why);

// The page for `fileName` (the input's name, shown as is) and the run's end
// `why` (Failed or Stopped), as HTML.
QString AbortedPageHtml(const QString& fileName, const StepResult& why);
// The same page as the address the browser is sent to.
QUrl AbortedPageUrl(const QString& fileName, const StepResult& why);
