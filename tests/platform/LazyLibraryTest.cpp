// A library opened on first use: its functions are found by name, and a
// library that is not installed is told apart with a message that names the
// package to install.
#include "LazyLibrary.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace {

TEST(LazyLibrary, FindsTheFunctionsOfAnInstalledLibrary) {
    LazyLibrary library({"libz.so.1"}, "zlib1g");
    LAZY_FUNCTION(zlibVersion);
    ASSERT_TRUE(library.resolve(zlibVersion, "zlibVersion"));
    EXPECT_EQ(QByteArray(zlibVersion()).left(2), "1.");
    EXPECT_EQ(library.symbol("no_such_function_here"), nullptr);
    EXPECT_TRUE(library.failure().isEmpty());
}

TEST(LazyLibrary, AMissingLibraryNamesItsPackage) {
    // The first name that opens wins; none of these does.
    LazyLibrary library({"libduderud-missing.so.7", "libduderud-missing.so.8"}, "duderud-extra");
    EXPECT_FALSE(library.load());
    EXPECT_EQ(library.symbol("anything"), nullptr);
    const QString failure = library.failure();
    EXPECT_TRUE(failure.contains(QStringLiteral("libduderud-missing.so.7")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("duderud-extra"))) << failure.toStdString();
}

} // namespace
