/*
 * Builds and takes apart slash-separated paths as strings, finds the home and per-user folders,
 * and picks file names not yet used in a folder. The string helpers share extensionDot,
 * withoutExtension and withoutTrailingSlashes. NameCandidates gives UniqueName and
 * CreateUniqueFile the same sequence of names, and joined places each candidate in the request's
 * folder. UniqueName only checks that a name is free, while CreateUniqueFile claims the name by
 * creating the file in the same step.
 */
#include "MKPaths.h"

#include "MKStrings.h"
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The extension of the last component: what follows its last dot, when
// that dot is neither the component's first unit nor absent.
qsizetype extensionDot(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/a/b.txt" the dot at 4 lies past the slash at 2 plus one, giving 4; for "/a/.profile"
    // the dot sits right after the slash, and for "a.b/c" it lies before the slash, so both answer
    // -1.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? dot : -1;
}

QString withoutExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

QString appendExtension(const QString& path, const QString& extension) {
    return extension.isEmpty() ? path : path + QLatin1Char('.') + extension;
}

QString withoutTrailingSlashes(const QString& path) {
    QString trimmed = path;
    // A lone "/" is kept, so the root never becomes an empty string.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

// The names UniqueName offers, in order: name.ext, name-1.ext ... name-99.ext,
// and last a GUID.
class NameCandidates {
public:
    NameCandidates(const QString& name, const QString& extension) {
        m_base = name;
        m_base.remove(QLatin1Char('/'));
        m_base.remove(QLatin1Char(':'));
        if (m_base.isEmpty())
            m_base = QStringLiteral("untitled");
        m_extension = extension;
        if (!m_extension.isEmpty()) {
            const qsizetype dot = extensionDot(m_base);
            // For zip, an inner extension stays with the outer one: "report.txt" with "zip" gives
            // base "report" and extension "txt.zip", so the numbered names read
            // "report-1.txt.zip".
            if (m_extension.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0 && dot >= 0) {
                m_extension = m_base.mid(dot + 1) + QLatin1Char('.') + m_extension;
                m_base.truncate(dot);
            }
            // With any extension, every remaining dot leaves the base, so "my.notes" with "pdf"
            // gives "mynotes.pdf"; without an extension the dots stay.
            m_base.remove(QLatin1Char('.'));
        }
    }

    static constexpr int kCount = 101;

    QString at(int index) const {
        if (index == 0)
            return appendExtension(m_base, m_extension);
        // Indices 1 to 99 get numbered names; index 100, the last, gets a GUID name.
        if (index < kCount - 1)
            return appendExtension(m_base + QLatin1Char('-') + QString::number(index), m_extension);
        return appendExtension(guidString(), m_extension);
    }

private:
    QString m_base;
    QString m_extension;
};

QString joined(const QString& folder, const QString& name) {
    return withoutTrailingSlashes(folder) + QLatin1Char('/') + name;
}

} // namespace

QString fileNameMinusExtension(const QString& path) {
    // Trailing slashes go first, so "/a/b.txt/" answers "b".
    return withoutExtension(QFileInfo(withoutTrailingSlashes(path)).fileName());
}

QString stringByAppendingFile(const QString& path, const QString& file, const QString& extension) {
    return appendExtension(joined(path, file), extension);
}

QString stringByReplacingExtension(const QString& path, const QString& extension) {
    return appendExtension(withoutExtension(withoutTrailingSlashes(path)), extension);
}

QString stringByReplacingFile(const QString& path, const QString& file, const QString& extension) {
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its slash, and a path without any slash is replaced whole: "/a/b.txt" with
    // "c" and "md" gives "/a/c.md".
    const QString folder = slash < 0 ? QString() : trimmed.left(slash + 1);
    return appendExtension(folder + file, extension);
}

QString abbreviateHomeFolderPath(const QString& path) {
    const QString home = withoutTrailingSlashes(HomeFolderPath());
    // Only a whole leading folder counts: /home/ann does not abbreviate /home/anne.
    if (home.isEmpty() || home == QLatin1String("/") || !path.startsWith(home + QLatin1Char('/')) ||
        withoutTrailingSlashes(path) == home)
        return path;
    // For home "/home/ann", "/home/ann/doc" becomes "~/doc"; the home folder itself, an empty home
    // or a home of "/" leaves the path as given.
    return QLatin1Char('~') + path.mid(home.size());
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\0');
}

bool removeItemAtPath(const QString& path) {
    const QFileInfo info(path);
    // isDir follows a symbolic link, so the link check keeps a link to a folder from having its
    // target emptied; the link itself is removed instead.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QString canonicalPath(const QUrl& url) {
    // Other URLs are compared by their path alone, without scheme or host.
    if (!url.isLocalFile())
        return url.path();
    return withoutTrailingSlashes(url.toLocalFile());
}

bool isCanonicallyEqual(const QUrl& url, const QUrl& other) {
    return canonicalPath(url) == canonicalPath(other);
}

QString HomeFolderPath() {
    static const QString home = [] {
        // The password database entry of the effective user comes first, so the HOME variable does
        // not move it; the value is computed once for the process.
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
            return QFile::decodeName(entry->pw_dir);
        return QDir::homePath();
    }();
    return home;
}

std::optional<QString> PathForUserFolder(UserFolder kind) {
    QString path;
    switch (kind) {
    case UserFolder::ApplicationSupport:
        path = UserFolders::applicationSupport();
        break;
    case UserFolder::MakerSupport:
        path = UserFolders::makerSupportFolder();
        break;
    case UserFolder::Logs:
        path = UserFolders::logs();
        break;
    case UserFolder::Downloads:
        path = UserFolders::downloads();
        break;
    case UserFolder::Temporary:
        path = UserFolders::temporary();
        break;
    }
    // mkpath also succeeds for a folder that already exists, and it makes any missing parent
    // folders.
    if (path.isEmpty() || !QDir().mkpath(path))
        return std::nullopt;
    return path;
}

QString UniqueName(const QString& name, const QString& extension, UniqueNameRequest& request) {
    const NameCandidates candidates(name, extension);
    QString chosen;
    // When all 101 names exist, the loop ends on the GUID name, which is answered as it stands.
    for (int index = 0; index < NameCandidates::kCount; ++index) {
        chosen = candidates.at(index);
        if (!QFileInfo::exists(joined(request.folderPath, chosen)))
            break;
    }
    request.fullPath = joined(request.folderPath, chosen);
    return chosen;
}

std::unique_ptr<QFile> CreateUniqueFile(const QString& name, const QString& extension,
                                        UniqueNameRequest& request) {
    const NameCandidates candidates(name, extension);
    for (int index = 0; index < NameCandidates::kCount; ++index) {
        const QString path = joined(request.folderPath, candidates.at(index));
        // O_EXCL makes the existence check and the creation one step, so a name taken meanwhile
        // fails with EEXIST and the next candidate is tried; any other error ends the search at
        // once.
        const int descriptor = ::open(QFile::encodeName(path).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        request.fullPath = path;
        auto file = std::make_unique<QFile>(path);
        // With AutoCloseHandle, the QFile owns the descriptor from here on.
        if (!file->open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            // The name was made for this file alone: nobody else's file goes.
            QFile::remove(path);
            request.fullPath.clear();
            return nullptr;
        }
        return file;
    }
    return nullptr;
}
