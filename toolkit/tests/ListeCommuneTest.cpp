/*
 * Drives the commune picker dialog against a test database seeded with a few regions, agencies,
 * departments and communes. The tests click its radio buttons, type into its department field and
 * grid, and read the rows of its query. The remembered 'all or one department' choice lives in a
 * MemorySettings map, so each test can preset it before building a picker and inspect it after
 * closing one. Scripted prompts and whenModal callbacks answer the filter and search dialogs the
 * picker opens. The last test loads the full starter reference data in a database of its own.
 */
#include "toolkit/ui/ListeCommune.h"

#include "WidgetTestSupport.h"
#include "platform/db/Query.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"
#include "shell/schema/BaseSchema.h"
#include "toolkit/core/SettingsSection.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/FiltrerUni.h"
#include "toolkit/ui/Rechercher.h"

#include <QComboBox>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::enter;
using quendal::testing::leave;
using quendal::testing::whenModal;
using quendal::testsupport::DatabaseTest;

// The "all or one department" choice, kept in memory.
class MemorySettings : public SettingsSection {
public:
    // Returns the stored value or the given default, so an unset key reads as whatever default the
    // picker asks for.
    QString readString(const QString& key, const QString& def) const override { return values.value(key, def); }
    void writeString(const QString& key, const QString& value) override { values[key] = value; }
    // Public so tests can preset TYPE and DEP before building a picker and read them back after it
    // closes.
    QMap<QString, QString> values;
};

// Tables are seeded once per suite, while gtest builds a new fixture for each test, so every test
// gets a fresh connection and an empty settings map.
class ListeCommuneTest : public DatabaseTest {
protected:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        auto c = database().connect();
        // The inserts below need the schema's tables, so the script must succeed first;
        // per-statement errors go to an empty callback, and ok() alone decides.
        ASSERT_TRUE(schema::RunBaseSchemaScript(*c, [](const db::ScriptError&) {}).ok());
        c->exec(QStringLiteral("INSERT INTO l_regions (r_id, r_nom) VALUES ('28', 'Normandie'), "
                               "('11', 'Ile-de-France'), ('01', 'Guadeloupe'), ('94', 'Corse'), "
                               "('27', 'Bourgogne-Franche-Comte')"));
        c->exec(QStringLiteral("INSERT INTO l_agences (ag_id, ag_nom, ag_code) VALUES ('03', 'Seine-Normandie', 'SN'), "
                               "('07', 'Guadeloupe', 'GUA'), ('06', 'Corse', 'RMC')"));
        // The doubled quote escapes the apostrophe inside the SQL literal.
        c->exec(QStringLiteral("INSERT INTO l_deptm (d_id, d_nom) VALUES ('27', 'Eure'), ('75', 'Paris'), "
                               "('971', 'Guadeloupe'), ('2A', 'Corse-du-Sud'), ('21', 'Cote-d''Or')"));
        // Decoded from UTF-8 to keep the accents of the display names. Numero 00000 is a row the
        // picker must leave out, and DIJON's null basin checks that a commune without an agency is
        // still listed.
        c->exec(QString::fromUtf8(
            "INSERT INTO l_communes (numero, dep, reg, nom, bassin, nommin) VALUES "
            "('00000', '75', '11', 'AUCUNE', '03', 'Aucune'),"
            "('27229', '27', '28', 'EVREUX', '03', 'Évreux'),"
            "('27467', '27', '28', 'PONT-AUDEMER', '03', 'Pont-Audemer'),"
            "('75056', '75', '11', 'PARIS', '03', 'Paris'),"
            "('97105', '971', '01', 'BASSE-TERRE', '07', 'Basse-Terre'),"
            "('2A004', '2A', '94', 'AJACCIO', '06', 'Ajaccio'),"
            // No basin known, as most communes of a new database.
            "('21231', '21', '27', 'DIJON', NULL, 'Dijon')"));
    }

    // The base setup runs first so database() is ready before connecting.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        connection = database().connect();
    }

    // Collects NUMERO of every row in query order, so the list order itself is asserted.
    static QStringList numeros(const TFicheListeCommune& w)
    {
        QStringList out;
        for (int r = 0; r < w.LaRequete->rowCount(); ++r)
            out << w.LaRequete->record(r)["NUMERO"].toString();
        return out;
    }
    static QString current(const TFicheListeCommune& w)
    {
        // Empty when the query has no current row, as in an empty department list.
        return w.LaRequete->currentRow() < 0 ? QString() : (*w.LaRequete)["NUMERO"].toString();
    }
    // '<absent>' tells a key never written apart from one written empty, as DEP is after choosing
    // all communes.
    QString ini(const char* key) const
    {
        return choice.values.value(QString::fromLatin1(key), QStringLiteral("<absent>"));
    }

    std::unique_ptr<db::Connection> connection;
    MemorySettings choice;
    ui::ScriptedPrompts prompts;
    // Declared after prompts, so it is built after them and destroyed before them, since members
    // are destroyed in reverse order.
    ui::PromptsScope scope{prompts};
};

// With no remembered choice, the picker lists all communes sorted by name, six once 00000 is
// hidden. A given code selects that commune, and an unknown or empty code falls back to the first
// row.
TEST_F(ListeCommuneTest, OpensOnTheCommuneOrOnTheFirstInAlphabeticalOrder)
{
    {
        TFicheListeCommune w(nullptr, *connection, choice, QStringLiteral("75056"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des communes - 6 enregistrements"));
        EXPECT_TRUE(w.RadioToute->isChecked());
        EXPECT_FALSE(w.Departement->isEnabled());
        // By name, a commune without basin too; the pseudo-commune 00000 is
        // never listed.
        EXPECT_EQ(numeros(w), (QStringList{"2A004", "97105", "21231", "27229", "75056", "27467"}));
        EXPECT_EQ(current(w), QStringLiteral("75056"));
        EXPECT_TRUE(w.LaRequete->record(2)["AG_CODE"].isNull());
        EXPECT_EQ(w.LaRequete->record(3)["AG_CODE"].toString(), QStringLiteral("SN"));
        // Labels and visibility come from the query's field info. NOMMIN is loaded but hidden,
        // which leaves five visible grid columns.
        EXPECT_EQ(w.LaRequete->fieldInfo(w.LaRequete->fieldIndex("D_NOM")).displayLabel,
                  QString::fromUtf8("Département"));
        EXPECT_FALSE(w.LaRequete->fieldInfo(w.LaRequete->fieldIndex("NOMMIN")).visible);
        EXPECT_EQ(w.LaGrille->VisibleColumns().size(), 5);
        // The columns as designed: the names wide, the codes narrow.
        w.show();
        const auto width = [&w](const char* field) {
            return w.LaGrille->columnWidth(w.LaGrille->columnOfField(QString::fromLatin1(field)));
        };
        EXPECT_GT(width("NOM"), 2 * width("NUMERO"));
        EXPECT_GT(width("D_NOM"), width("NUMERO"));
        EXPECT_GT(width("R_NOM"), width("AG_CODE"));
        EXPECT_TRUE(w.BoutonValider->isEnabled());
    }
    for (const char* code : {"12345", ""}) {
        TFicheListeCommune w(nullptr, *connection, choice, QString::fromLatin1(code));
        EXPECT_EQ(current(w), QStringLiteral("2A004")) << code;
    }
}

// RebuildsOn decides from the text alone: two characters are enough, unless they are 97, which
// needs a third as in 971.
TEST_F(ListeCommuneTest, TheDepartmentFieldRebuildsTheListFromTwoCharactersExcept97)
{
    const std::pair<const char*, bool> rule[] = {{"", false}, {"2", false}, {"27", true}, {"2A", true},
                                                 {"97", false}, {"971", true}};
    for (const auto& [text, rebuilds] : rule)
        EXPECT_EQ(TFicheListeCommune::RebuildsOn(QString::fromLatin1(text)), rebuilds) << text;

    TFicheListeCommune w(nullptr, *connection, choice, QString());
    w.show();
    // Department mode with an empty field empties the list, disables validation and reports no
    // record in the caption.
    QTest::mouseClick(w.RadioDepartement, Qt::LeftButton);
    EXPECT_TRUE(w.Departement->isEnabled());
    EXPECT_TRUE(numeros(w).isEmpty()); // no department typed yet
    EXPECT_FALSE(w.BoutonValider->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des communes - Aucun enregistrement"));

    QTest::keyClicks(w.Departement, "2");
    EXPECT_TRUE(numeros(w).isEmpty());
    QTest::keyClicks(w.Departement, "7");
    EXPECT_EQ(numeros(w), (QStringList{"27229", "27467"}));
    // After clear() and 97, the list still shows department 27, because a text that does not
    // rebuild leaves the last list in place.
    w.Departement->clear();
    QTest::keyClicks(w.Departement, "97");
    EXPECT_EQ(numeros(w), (QStringList{"27229", "27467"})); // 97 waits for a third character
    QTest::keyClicks(w.Departement, "1");
    EXPECT_EQ(numeros(w), QStringList{"97105"});
    w.Departement->clear();
    QTest::keyClicks(w.Departement, "2a"); // written in capitals
    EXPECT_EQ(w.Departement->text(), QStringLiteral("2A"));
    EXPECT_EQ(numeros(w), QStringList{"2A004"});
    // Repeated rebuilds still leave a single :DEP parameter in the SQL rather than piling up
    // conditions.
    EXPECT_EQ(w.LaRequete->sql().count(QLatin1String(":DEP")), 1);
}

// The picker starts from a remembered department 27 on commune 27467. Switching to all communes
// reloads six rows but keeps 27467 current.
TEST_F(ListeCommuneTest, SwitchingToAllCommunesKeepsTheCurrentOne)
{
    choice.values["TYPE"] = "DEPARTEMENT";
    choice.values["DEP"] = "27";
    TFicheListeCommune w(nullptr, *connection, choice, QStringLiteral("27467"));
    EXPECT_TRUE(w.RadioDepartement->isChecked());
    EXPECT_EQ(w.Departement->text(), QStringLiteral("27"));
    EXPECT_EQ(current(w), QStringLiteral("27467"));
    w.show();
    QTest::mouseClick(w.RadioToute, Qt::LeftButton);
    EXPECT_EQ(numeros(w).size(), 6);
    EXPECT_EQ(current(w), QStringLiteral("27467"));
    EXPECT_FALSE(w.Departement->isEnabled());
}

// Cancel leaves the settings untouched. OK writes TYPE and DEP, with DEP emptied for all communes,
// and the next picker opens on the stored choice.
TEST_F(ListeCommuneTest, TheChoiceIsRememberedOnOkOnly)
{
    {
        TFicheListeCommune w(nullptr, *connection, choice, QString());
        w.show();
        QTest::mouseClick(w.RadioDepartement, Qt::LeftButton);
        QTest::keyClicks(w.Departement, "27");
        QTest::mouseClick(w.BoutonAnnuler, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(ini("TYPE"), QStringLiteral("<absent>"));
    {
        TFicheListeCommune w(nullptr, *connection, choice, QString());
        w.show();
        QTest::mouseClick(w.RadioDepartement, Qt::LeftButton);
        QTest::keyClicks(w.Departement, "27");
        // Row 1 is the second commune of department 27 in name order, 27467.
        w.LaRequete->moveTo(1);
        QTest::mouseClick(w.BoutonValider, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // The caller reads the chosen commune from the query.
        EXPECT_EQ((*w.LaRequete)["NUMERO"].toString(), QStringLiteral("27467"));
        EXPECT_EQ((*w.LaRequete)["NOMMIN"].toString(), QStringLiteral("Pont-Audemer"));
    }
    EXPECT_EQ(ini("TYPE"), QStringLiteral("DEPARTEMENT"));
    EXPECT_EQ(ini("DEP"), QStringLiteral("27"));
    {
        TFicheListeCommune w(nullptr, *connection, choice, QString());
        EXPECT_TRUE(w.RadioDepartement->isChecked());
        EXPECT_EQ(numeros(w), (QStringList{"27229", "27467"}));
        w.show();
        QTest::mouseClick(w.RadioToute, Qt::LeftButton);
        // Return on the grid accepts the dialog just as the OK button does, and so stores the
        // choice.
        QTest::keyClick(w.LaGrille, Qt::Key_Return); // Enter on a row validates
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ini("TYPE"), QStringLiteral("TOUTES"));
    EXPECT_EQ(ini("DEP"), QString());

    // A department remembered without its code opens on every commune.
    choice.values["TYPE"] = "DEPARTEMENT";
    TFicheListeCommune w(nullptr, *connection, choice, QString());
    EXPECT_TRUE(w.RadioToute->isChecked());
    // Any other value checks neither.
    choice.values["TYPE"] = "AUTRE";
    TFicheListeCommune other(nullptr, *connection, choice, QString());
    EXPECT_FALSE(other.RadioToute->isChecked());
    EXPECT_FALSE(other.RadioDepartement->isChecked());
    // With neither radio checked, the list still holds all six communes.
    EXPECT_EQ(numeros(other).size(), 6);
}

// A typed letter jumps to the first name starting with it, whatever its case. A letter with no
// match leaves the current row in place, as z stays on Dijon.
TEST_F(ListeCommuneTest, ALetterTypedInTheSortedColumnGoesToTheFirstCommuneWithIt)
{
    TFicheListeCommune w(nullptr, *connection, choice, QString());
    w.show();
    // Without a column sorted by a click on its title, a letter moves nothing.
    QTest::keyClicks(w.LaGrille, "p");
    EXPECT_EQ(current(w), QStringLiteral("2A004"));
    // Emits titleClicked as a click on the NOM title would, which sets the column the letters
    // search in.
    emit w.LaGrille->titleClicked(w.LaGrille->columnOfField(QStringLiteral("NOM")));
    const std::pair<const char*, const char*> keys[] = {{"p", "75056"}, {"E", "27229"}, {"d", "21231"}, {"z", "21231"}};
    for (const auto& [key, numero] : keys) {
        QTest::keyClicks(w.LaGrille, QString::fromLatin1(key));
        EXPECT_EQ(current(w), QString::fromLatin1(numero)) << key;
    }
}

// Department 99 has no commune, so the list opens empty. Validation and filtering are disabled,
// and neither Return nor a double-click closes the dialog.
TEST_F(ListeCommuneTest, AnEmptyListCannotBeValidated)
{
    choice.values["TYPE"] = "DEPARTEMENT";
    choice.values["DEP"] = "99";
    TFicheListeCommune w(nullptr, *connection, choice, QString());
    w.show();
    EXPECT_FALSE(w.BoutonValider->isEnabled());
    EXPECT_FALSE(w.BoutonFiltrer->isEnabled());
    QTest::keyClick(w.LaGrille, Qt::Key_Return);
    emit w.LaGrille->doubleClicked(QModelIndex());
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ListeCommuneTest, ADepartmentCodeTypedInTheFilterBecomesItsName)
{
    TFicheListeCommune w(nullptr, *connection, choice, QString());
    w.show();
    // Set before the click below, which opens the filter dialog this callback fills in.
    whenModal([](QDialog* d) {
        auto* f = qobject_cast<TFicheFiltrerUni*>(d);
        ASSERT_NE(f, nullptr);
        f->FieldsList[0]->setCurrentIndex(f->FieldsList[0]->findText(QString::fromUtf8("Département")));
        f->OperatorsList[0]->setCurrentIndex(f->OperatorsList[0]->findText("Egal"));
        TEnhancedEdit* value = f->CenterValues[0];
        // The value is set between enter and leave, and leaving the edit turns the code 27 into
        // the department name Eure.
        enter(value);
        value->setText("27");
        leave(value);
        EXPECT_EQ(value->text(), QStringLiteral("Eure"));
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    QTest::mouseClick(w.BoutonFiltrer, Qt::LeftButton);
    EXPECT_EQ(numeros(w), (QStringList{"27229", "27467"}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des communes - 2 enregistrements"));

    // Annulation drops the filter and restores all six communes.
    QTest::mouseClick(w.BoutonAnnulation, Qt::LeftButton);
    EXPECT_EQ(numeros(w).size(), 6);
}

// A new database: the starter reference data holds every commune of the
// official geographic code, and the picker finds them by name.
TEST(StarterCommunes, ThePickerFindsDijonAmongEveryCommune)
{
    // A database of its own, so loading the full reference data does not touch the small seed of
    // the fixture.
    testsupport::TestDatabase database(QStringLiteral("qt_commune_starter"));
    auto connection = database.connect();
    LoadStarterReference(*connection);
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
    MemorySettings choice;

    TFicheListeCommune w(nullptr, *connection, choice, QString());
    w.show();
    EXPECT_EQ(w.LaRequete->rowCount(), 35014); // 34,969 communes and 45 municipal arrondissements
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Liste des communes - 35014 enregistrements"));

    // "Rechercher" on the name, as typed by the user.
    whenModal([](QDialog* d) {
        auto* r = qobject_cast<TFicheRechercher*>(d);
        ASSERT_NE(r, nullptr);
        // The search dialog opens on the Commune field, so only the value needs typing.
        EXPECT_EQ(r->FieldsBox->currentText(), QStringLiteral("Commune"));
        r->SearchValue->setText(QStringLiteral("Dijon"));
        QTest::mouseClick(r->BoutonOk, Qt::LeftButton);
    });
    QTest::mouseClick(w.BoutonRechercher, Qt::LeftButton);
    // The search moves the current row to the match, and the department and region names come
    // through with their accents.
    EXPECT_EQ((*w.LaRequete)["NUMERO"].toString(), QStringLiteral("21231"));
    EXPECT_EQ((*w.LaRequete)["NOMMIN"].toString(), QStringLiteral("Dijon"));
    EXPECT_EQ((*w.LaRequete)["D_NOM"].toString(), QString::fromUtf8("Côte-d'Or"));
    EXPECT_EQ((*w.LaRequete)["R_NOM"].toString(), QString::fromUtf8("Bourgogne-Franche-Comté"));

    // A municipal arrondissement, in its department.
    QTest::mouseClick(w.RadioDepartement, Qt::LeftButton);
    // Typing 69 rebuilds the list for that department, and locate then finds the arrondissement by
    // its own number.
    QTest::keyClicks(w.Departement, "69");
    ASSERT_TRUE(w.LaRequete->locate({QStringLiteral("NUMERO")}, {QStringLiteral("69383")}));
    EXPECT_EQ((*w.LaRequete)["NOMMIN"].toString(), QStringLiteral("Lyon 3e Arrondissement"));
    EXPECT_EQ((*w.LaRequete)["NOM"].toString(), QStringLiteral("LYON 3E ARRONDISSEMENT"));
}
