// The application's delegate: it makes the journal window with its menu bar,
// runs the start-up (folders, markers, tables, reading the journal or
// starting a new one, the first-run window size), keeps the journal folder
// to this one running copy, asks the save question before the program quits
// (also at a logout), saves unasked when a signal ends it, and writes the
// settings when it quits.
#pragma once

#include "Responder.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

class JournalInstance;
class PimJournalPassword;
class PimWindowController;
class QMenu;
class TerminationSignals;

class PimAppController : public QObject, public Responder {
public:
    // Made at the first call, with the settings store, the journal window
    // (hidden) and its menu bar; it stays until ResetAppController.
    static PimAppController& sharedInstance();
    ~PimAppController() override;

    PimWindowController& windowController() const { return *m_windowController; }
    // The journal's password prompt and command.
    PimJournalPassword& journalPassword() const { return *m_journalPassword; }
    QMenu* fieldMenu() const { return m_fieldMenu; }

    // Makes the kernel.
    void applicationWillFinishLaunching();
    // The start-up. False, after the "Startup failed." alert, when the
    // journal folder cannot be made or the journal cannot be read; the
    // program then ends without touching the journal.
    bool applicationDidFinishLaunching();
    // The save question of the journal window: whether the program may quit.
    bool applicationShouldTerminate();
    // Keeps the window's frame, writes the settings, then closes the log.
    void applicationWillTerminate();

    // Launches and runs the event loop; answers the exit code: 0 also when
    // another running copy has the journal and was brought to the front.
    int run();
    // The Quit command: the save question, then the end of the event loop.
    void terminate();

    // The session manager's request before a logout: the save question as
    // Quit asks it when the user may be asked (false: the logout is to be
    // cancelled); otherwise a changed journal is saved, every alert of the
    // save going to the log.
    bool commitData(bool interactionAllowed);
    // From now on SIGTERM, SIGHUP and SIGINT reach terminateOnSignal through
    // the event loop; run() does it first.
    void watchTerminationSignals();
    // SIGTERM, SIGHUP or SIGINT: no one can answer a question, so no alert
    // shows from then on (each goes to the log), a changed journal is saved,
    // the settings are written and the program quits (with status 1 when the
    // save failed).
    void terminateOnSignal(int signal);
    // The display went away while the event loop ran and Qt is about to end the
    // program: as on a signal, a changed journal is saved (or written to a
    // recovery file) and the settings are written. Answers the exit status.
    // Begun inside a signal's ending or inside itself (Qt warns anew at each
    // X request), it finishes the work the interrupted ending left undone.
    int endOnLostDisplay();

    // Rebuilds the Fields menu's items of the field configurations, the
    // first nine with Ctrl and their position's digit.
    void updateFieldsMenu();

    // The day of the entry the Add Entry commands added last; today at start-up.
    int32_t lastEntryDay() const { return m_lastEntryDay; }
    void setLastEntryDay(int32_t day) { m_lastEntryDay = day; }

    bool validateAction(const QString& action, QAction* item) override;

private:
    PimAppController();
    // Logs and shows "Startup failed." naming `file` and `reason`; answers false.
    bool startupFailed(const QString& file, const QString& reason);
    // The journal has been read, at the start or once its password was
    // given: the other form of it is kept aside and the menus show what it
    // holds. False when the start must end (the person was told why).
    bool journalRead();
    // The frame kept at the last quit; when none is kept, the first-run
    // size on the first run.
    void placeWindow();
    // Takes the journal folder for this copy; false when another running
    // copy has it (that copy was shown, or the user was told).
    bool claimJournalFolder(const QString& folder);
    void showWindow();
    // Saves a changed journal without a question, logging what was done;
    // false when the save failed. Begun inside another (an ending's at an X
    // request of another's), it does not do again what that one did, and
    // the log says it once.
    bool saveUnasked(const QString& why);
    // The name of a signal that came but was not yet handed to the program
    // (as "SIGHUP"), taken so that it never is; empty when none.
    QString takeUnreadSignal();
    void sizeWindowOnFirstRun();

    std::unique_ptr<PimWindowController> m_windowController;
    std::unique_ptr<JournalInstance> m_instance;
    std::unique_ptr<TerminationSignals> m_signals;
    // The exit code when the start-up did not finish.
    int m_startupExitCode = EXIT_FAILURE;
    // The exit code once a signal asked the program to end.
    std::optional<int> m_signalExitCode;
    // The unattended ending under way, which the display's ending may begin
    // inside and then finishes: its cause for the log, and what its save
    // answered once it has.
    QString m_endingCause;
    std::optional<bool> m_endingSaved;
    // The unasked save under way, for an ending begun inside it (at an X
    // request), to which it never returns: whether it had changes to save,
    // and its answer once it wrote it to the log.
    struct UnaskedSave {
        bool savingChanges = false;
        std::optional<bool> answered;
    };
    std::optional<UnaskedSave> m_unaskedSave;
    // The settings are being written and the log closed: once is enough.
    bool m_willTerminate = false;
    // A Quit is asking its question: another Quit waits for its answer.
    bool m_terminating = false;
    std::unique_ptr<PimJournalPassword> m_journalPassword;
    QMenu* m_fieldMenu = nullptr;
    int32_t m_lastEntryDay = 0;
};

// Destroys the controller with its window and uninstalls what the start-up
// installed (journal hooks, vocabulary, cursor). The program calls it before
// the application object goes, the tests between cases.
void ResetAppController();

// The window's frame on its first run on a screen whose visible area is
// `visible`: its origin, 0.67 of its width and its full height when it is at
// least 1250 points wide; none when the window is to be zoomed instead.
std::optional<QRect> FirstRunFrame(const QRect& visible);
