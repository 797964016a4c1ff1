#include "NativeDocs.h"

#include "EngineSetUp.h"
#include "KorvelDoc.h"
#include "NativeReader.h"
#include "TextStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Form { Package, OneFile };

class NativeReader : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpEngine()); }
    void TearDown() override { ResetEngineSetUp(); }

    QString write(const NativeDocParts& parts) {
        return GetParam() == Form::Package ? WritePackage(m_dir.path(), parts)
                                           : WriteOneFile(m_dir.path(), parts);
    }
    NativeReadResult read(const NativeDocParts& parts) {
        m_doc = NewKorvelDoc(kViewDoc);
        return ReadNativeDocument(write(parts), m_doc.get());
    }

    QTemporaryDir m_dir;
    KorvelDocPtr m_doc;
};

INSTANTIATE_TEST_SUITE_P(BothForms, NativeReader, ::testing::Values(Form::Package, Form::OneFile),
                         [](const auto& info) {
                             return info.param == Form::Package ? "Package" : "OneFile";
                         });

TEST_P(NativeReader, ReadsASoundDocument) {
    const NativeDocParts parts = SoundDocument();
    const NativeReadResult result = read(parts);
    ASSERT_TRUE(result.ok) << result.reason.value_or(QString()).toStdString();
    EXPECT_EQ(m_doc->totalLength, parts.text.size());
    EXPECT_EQ(RawTextString(m_doc.get(), 0, uint32_t(m_doc->totalLength)), parts.text);
    EXPECT_EQ(m_doc->knots->count(), 8u);
    EXPECT_EQ(m_doc->properties->count(), 5u);
}

} // namespace
