#include "toolkit/ui/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include <memory>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// Qt's catalogue for the time of one test: the other tests of the program
// see Qt's texts as they were.
class QtTranslationsTest : public ::testing::Test {
protected:
    void SetUp() override { before = qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly); }
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            if (before.contains(t))
                continue;
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    // The texts of a menu's actions, without mnemonics and shortcuts.
    static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        for (const QAction* a : menu.actions())
            if (!a->isSeparator())
                out << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        return out;
    }

    QList<QTranslator*> before;
};

} // namespace

TEST_F(QtTranslationsTest, TextFieldMenuAndFileDialogSpeakFrench)
{
    QLineEdit edit;
    std::unique_ptr<QMenu> english(edit.createStandardContextMenu());
    ASSERT_TRUE(texts(*english).contains(QStringLiteral("Copy"))) << texts(*english).join(',').toStdString();

    ASSERT_TRUE(installQtFrenchTranslations(*qApp));

    std::unique_ptr<QMenu> french(edit.createStandardContextMenu());
    const QStringList items = texts(*french);
    EXPECT_TRUE(items.contains(QStringLiteral("Copier"))) << items.join(',').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Coller"))) << items.join(',').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("Copy")));

    // Qt's own file dialog, the one the program shows.
    QFileDialog dialog(nullptr, QStringLiteral("Sélection du fichier à exporter"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Annuler"));

    // The kind of a folder in the dialog's list, which Qt's catalogue lacks.
    QFileSystemModel model;
    model.setRootPath(QDir::tempPath());
    EXPECT_EQ(model.type(model.index(QDir::tempPath())), QStringLiteral("Dossier"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("Lecteur"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Other"), QStringLiteral("Other"));
}
