#include "platform/mdb/MdbFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;

// No Access file can be made on this platform: only the refusals of files
// that are not Access databases are checked here; the reading of tables is
// tested through the table-source interface by its users.
TEST(MdbFile, RefusesWhatIsNotAnAccessDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("absente.mdb"));
    try {
        mdb::openMdbFile(missing);
        FAIL() << "a missing file was opened";
    } catch (const mdb::SourceError& e) {
        EXPECT_TRUE(e.message().contains(missing));
    }

    for (const QByteArray& content : {QByteArray(), QByteArray(8192, 'x')}) {
        const QString path = dir.filePath(QStringLiteral("faux.mdb"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_THROW(mdb::openMdbFile(path), mdb::SourceError) << content.size();
    }
}
