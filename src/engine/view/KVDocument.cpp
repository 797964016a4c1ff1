/*
 * Makes and ends the document object and hands a few calls to the engine. create binds one object
 * to one record: it writes the object's address into the record's owner field and registers a
 * selection-change observer that resets the undo domain. The destructor removes that observer,
 * runs documentWillClose unless it already ran, and only then releases the record.
 */
#include "KVDocument.h"

#include "select/MouseSelection.h"

#include "document/FindState.h"
#include "KVDraftScrollView.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/PropertyRecord.h"
#include "find/BrokenLinkFind.h"
#include "find/FoundSelection.h"

#include <QGuiApplication>
#include <QTimer>

std::unique_ptr<KVDocument> KVDocument::create() {
    return create(NewKorvelDoc(kViewDoc));
}

std::unique_ptr<KVDocument> KVDocument::create(KorvelDocPtr doc) {
    if (!doc)
        return nullptr;
    std::unique_ptr<KVDocument> document(new KVDocument);
    document->m_doc = std::move(doc);
    document->m_doc->owner = reinterpret_cast<uintptr_t>(document.get());
    KVDocument* self = document.get();
    NotificationCenter::defaultCenter().addObserver(
        self, QString::fromLatin1(kSelectionChangeNotification),
        [self](const Notification&) { self->selectionChanged(); }, self);
    return document;
}

KVDocument::~KVDocument() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (!m_closing)
        documentWillClose();
    m_doc.reset();
}

void KVDocument::setLocked(bool locked) {
    m_locked = locked;
    // The record keeps the lock as 0 or 1.
    m_doc->locked = locked ? 1 : 0;
}

QSizeF KVDocument::paperSize() const {
    return QSizeF(m_doc->paperWidth, m_doc->paperHeight);
}

KVDocument::PageSize KVDocument::pageSize() const {
    const DocBody& props = m_doc->docProps;
    // Paper points become EMU through float and are truncated; the margins are already in EMU.
    const auto emu = [](uint32_t points) { return int32_t(float(points) * float(kEmuPerPoint)); };
    return {emu(m_doc->paperWidth) - props.left - props.right,
            emu(m_doc->paperHeight) - props.top - props.bottom};
}

void KVDocument::awake() {
    // The activation signal is connected only once; documentWillClose disconnects it and clears
    // the handle.
    if (!m_activation)
        m_activation = QObject::connect(
            qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    activate();
                else
                    deactivate();
            });
    m_linkInvalidation = kLinksChecked;
}

void KVDocument::documentWillClose() {
    QObject::disconnect(m_activation);
    m_activation = {};
    m_closing = true;
    closeAllPanes();
    // Views and windows hear of the closing before the object stops observing.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDocClosingNotification), this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KVDocument::wipeDocMemory() {
    ForgetBookmarkSearches();
}

bool KVDocument::performFind(bool fromStart, bool forward) {
    return PerformFind(m_doc.get(), fromStart, forward);
}

bool KVDocument::findBrokenLink(bool forward) {
    return FindBrokenLink(m_doc.get(), forward, false);
}
