// `cmake --install` into a fresh prefix gives a whole installation: the
// program, its user guide, its icon and a valid desktop entry; and the
// installed program, like the one in the build tree, finds its guide.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Status stays -1 when the process runs past the timeout or does not exit normally, so any check
// for status 0 or 1 fails in those cases. Output holds standard output and error merged and
// trimmed, which lets a path printed with a trailing newline compare equal to a QString path.
struct Outcome {
    int status = -1;
    QString output;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Merging the channels puts a failure message from cmake, the validator or the program into
    // the one string every assertion prints on failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to two minutes, since a full install can be slow; on timeout the default Outcome
    // comes back with status -1.
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()).trimmed()};
}

// The build tree serves twice: as the source of `cmake --install` and, in the build-tree test, as
// the base of the guide path that program must report.
const QString kBuild = QStringLiteral(DUDERUD_BUILD_DIR);

TEST(Install, GivesTheProgramItsGuideIconAndDesktopEntry) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const Outcome install =
        run(QStringLiteral("cmake"),
            {QStringLiteral("--install"), kBuild, QStringLiteral("--prefix"), prefix.path()});
    // This is an ASSERT because every check after it reads files under the prefix, and those
    // checks mean nothing if the install failed.
    ASSERT_EQ(install.status, 0) << install.output.toStdString();

    const QDir root(prefix.path());
    const QString guide = root.filePath(QStringLiteral("share/duderud/Help.TWwrite"));
    const QString desktop =
        root.filePath(QStringLiteral("share/applications/com.tesslywren.duderud.desktop"));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/duderud"))).isExecutable());
    for (const char* part : {"structure.xml", "format.xml", "document.txt", "Images"})
        EXPECT_TRUE(QFileInfo::exists(guide + u'/' + QLatin1String(part))) << part;
    EXPECT_TRUE(QFileInfo::exists(root.filePath(
        QStringLiteral("share/icons/hicolor/scalable/apps/com.tesslywren.duderud.svg"))));
    ASSERT_TRUE(QFileInfo::exists(desktop));

    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test rather than skipping it, so the desktop entry is never
    // left unchecked without notice.
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (desktop-file-utils)";
    const Outcome validated = run(validator, {desktop});
    EXPECT_EQ(validated.status, 0) << validated.output.toStdString();
    // Empty output is required too, so warnings or hints printed with an exit status of 0 still
    // fail the test.
    EXPECT_TRUE(validated.output.isEmpty()) << validated.output.toStdString();

    const Outcome found =
        run(root.filePath(QStringLiteral("bin/duderud")), {QStringLiteral("--guide-path")});
    EXPECT_EQ(found.status, 0) << found.output.toStdString();
    // The whole path is compared, so the installed program has to find the guide under its own
    // prefix at share/duderud/Help.TWwrite, beside its bin folder.
    EXPECT_EQ(found.output, guide);
}

TEST(Install, TheProgramInTheBuildTreeFindsTheBuiltGuide) {
    const Outcome found = run(QStringLiteral(DUDERUD_BINARY), {QStringLiteral("--guide-path")});
    EXPECT_EQ(found.status, 0) << found.output.toStdString();
    EXPECT_EQ(found.output, QDir(kBuild).filePath(QStringLiteral("share/duderud/Help.TWwrite")));
}

TEST(Install, AProgramWithoutAGuideSaysSo) {
    QTemporaryDir prefix;
    const QString program = prefix.filePath(QStringLiteral("bin/duderud"));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    // Only the binary is copied, into a bin folder with no share folder beside it. The guide
    // lookup therefore has nothing to find, and the program has to end with status 1 and a message
    // rather than print a path.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DUDERUD_BINARY), program));
    const Outcome found = run(program, {QStringLiteral("--guide-path")});
    EXPECT_EQ(found.status, 1);
    EXPECT_TRUE(found.output.contains(QStringLiteral("no user guide")))
        << found.output.toStdString();
}

} // namespace
