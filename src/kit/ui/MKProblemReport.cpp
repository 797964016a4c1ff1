/*
 * Gathers the logger's logs for the default app name into a problem report and puts it on the
 * clipboard or into a mail link. gatherReport is shared by both: when there is no report it alerts
 * the user itself, so its callers only return false. Mailing builds a link that keeps the end of
 * the report behind a header, copies the full text to the clipboard when it had to be cut, and
 * leaves any failure to open the link to OpenLink's alert.
 */
#include "MKProblemReport.h"

#include "AppInfo.h"
#include "alerts/MKAlert.h"
#include "MKLogger.h"
#include "MKMailLink.h"
#include "MKWebLinks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QSysInfo>

#include <optional>

namespace {

std::optional<QString> gatherReport() {
    const QString name = MKLogger::defaultAppName();
    std::optional<QString> report = MKLogger::sharedInstance().allLogsForApp(name);
    // The alert is raised here, so neither caller shows a second one.
    if (!report)
        MKAlert::sharedInstance().giveAlertMessage(
            QObject::tr("No log information."),
            QObject::tr("I could not find any crash reports or log entries for %1.").arg(name));
    return report;
}

} // namespace

bool CopyProblemReport() {
    const std::optional<QString> report = gatherReport();
    if (!report)
        return false;
    QGuiApplication::clipboard()->setText(*report);
    return true;
}

bool MailProblemReport() {
    const std::optional<QString> report = gatherReport();
    if (!report)
        return false;
    const QString subject =
        QObject::tr("Logs for %1 %2").arg(AppInfo::displayName(), AppInfo::versionString());
    // A report too long for the mail gives up its older part, since the
    // newest lines are the ones about the problem; a header then says what
    // the report is from and where the rest is.
    const QString cutHead =
        QObject::tr("Problem report: %1 %2, Linux %3\n\n"
                    "[The report was too long for a mail message: its older part was left out "
                    "here, and the newest lines follow. The full report is on the clipboard; "
                    "please paste it in place of this message's text.]\n\n")
            .arg(AppInfo::displayName(), AppInfo::versionString(), QSysInfo::prettyProductName());
    const MailLink link = MakeMailLinkKeepingEnd(SupportAddress(), subject, *report, cutHead);
    // The header tells the reader the full report is on the clipboard, so it is put there only in
    // this case.
    if (link.shortened)
        QGuiApplication::clipboard()->setText(*report);
    OpenLink(link.url, QObject::tr("Contact failed."),
             QObject::tr("I can't send email to TesslyWren. Please copy the logs instead (Help > "
                         "Copy Logs) and email them to %1.")
                 .arg(SupportAddress()));
    // True once a report existed; whether a mail program took the draft is not reflected here.
    return true;
}
