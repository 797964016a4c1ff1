// One entry of a document's picture table: the image and the names it is
// known by. Entries own their objects and go with the document.
#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

#include <cstdint>

struct PictureEntry {
    QImage image; // null when the picture could not be loaded
    QString path;
    QString guid;
    QString attachmentName;
    QVariant extra;
    uint32_t source = 0; // 0 "embed", 1 "resource", 2 "path"
    uint8_t guidGiven = 0;
};
