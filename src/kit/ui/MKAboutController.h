// The about box: the program's name, version and build, copyright, a
// one-line description from the program, and links to the maker's web site
// and licence page, opened only when clicked. One box at a time, not modal.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;

class MKAboutController : public QDialog {
public:
    // Shows the about box with `description`, making it when none is open;
    // an open box is brought forward with its description unchanged.
    static void introduceTesslyApp(const QString& description);
    // The open about box, or null.
    static MKAboutController* aboutWindow();

    QLabel* versionField() const { return m_versionField; }
    QLabel* descriptionField() const { return m_descriptionField; }
    QLabel* linkView() const { return m_linkView; }
    QLabel* licenseLinkView() const { return m_licenseLinkView; }

    static QString webSiteAddress();
    static QString webSiteHost();
    static QString licenseAddress();
    static QString donationAddress();

private:
    explicit MKAboutController(const QString& description);

    QLabel* m_versionField = nullptr;
    QLabel* m_descriptionField = nullptr;
    QLabel* m_linkView = nullptr;
    QLabel* m_licenseLinkView = nullptr;
    static inline QPointer<MKAboutController> s_aboutWindow;
};
