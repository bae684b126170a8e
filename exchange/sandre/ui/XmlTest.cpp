/*
 * The wait window the check drives through the ValidationWait calls. A one-second timer shows the
 * time since construction; the labels sit at fixed positions scaled to the font, and an event
 * filter turns clicks on them into handler calls. The user cannot close it: only closeForReport
 * lets closeEvent through, and a confirmed Esc merely raises the flag GetStopXML returns.
 */
#include "exchange/sandre/ui/XmlTest.h"

#include "platform/ui/Prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace quendal {

namespace {

// The layout is drawn for a font whose lines are 13 pixels high, and for
// window heights that count a 29-pixel frame, as the window was designed.
constexpr double kReferenceLine = 13.0;
constexpr int kFrame = 29;

QLabel* boldLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* linkLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TFicheXMLTest::TFicheXMLTest(QWidget* aOwner, Clock clock)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    StartDate = m_clock();
    setWindowTitle(QStringLiteral("XML"));
    setWindowModality(Qt::ApplicationModal);
    // Fonts taller than the reference enlarge the layout in proportion, smaller ones never shrink
    // it: a 16-pixel line gives 16 / 13 ≈ 1.23.
    m_scale = std::max(1.0, fontMetrics().height() / kReferenceLine);

    LabelTimer = boldLabel(this, QStringLiteral("00:00:00"));
    LabelTexte = boldLabel(
        this, QStringLiteral("Le fichier XML est en cours de vérification sur le site du SANDRE... (Echap pour annuler)"));
    LabelAcquittement = linkLabel(this);
    LabelCertificat = linkLabel(this);
    // Label heights follow the real font, unscaled, with 2 pixels of margin.
    const int line = fontMetrics().height() + 2;
    LabelTimer->setGeometry(scaled(8), scaled(12), scaled(672), line);
    LabelTexte->setGeometry(scaled(8), scaled(28), scaled(672), line);
    LabelAcquittement->move(scaled(8), scaled(72));
    LabelCertificat->move(scaled(8), scaled(96));
    // The labels emit no click signal, so the filter turns their mouse releases into the handlers'
    // calls.
    for (QLabel* label : {LabelTimer, LabelTexte, LabelAcquittement, LabelCertificat})
        label->installEventFilter(this);

    setFixedWidth(scaled(690));
    setWindowHeight(96);

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    XMLTimer = new QTimer(this);
    XMLTimer->setInterval(1000);
    connect(XMLTimer, &QTimer::timeout, this, &TFicheXMLTest::XMLTimerTimer);
    XMLTimer->start();
}

int TFicheXMLTest::scaled(int pixels) const
{
    // Rounds to the nearest pixel: 672 at a 16/13 scale is 827.08, plus 0.5, truncated to 827.
    return int(pixels * m_scale + 0.5);
}

void TFicheXMLTest::setWindowHeight(int height)
{
    m_height = height;
    // The stored height counts the frame at the reference font; the fixed client height drops the
    // frame before scaling, so 96 gives scaled(67).
    setFixedHeight(scaled(height - kFrame));
}

void TFicheXMLTest::UpdateLabels(const QString& _Acquittement, const QString& _Certificat)
{
    LabelAcquittement->setText(_Acquittement);
    LabelAcquittement->adjustSize();
    LabelCertificat->setText(_Certificat);
    LabelCertificat->adjustSize();
    // Processed at once so the new links appear before control returns to the check.
    QCoreApplication::processEvents();
}

void TFicheXMLTest::showLocalCheck()
{
    LabelTexte->setText(QStringLiteral("Le fichier XML est en cours de vérification en local..."));
    m_localCheck = true;
    setWindowHeight(104);
    QCoreApplication::processEvents();
}

void TFicheXMLTest::closeForReport()
{
    // Set before close() so that closeEvent lets this close through.
    m_closing = true;
    close();
}

void TFicheXMLTest::bringToFront()
{
    raise();
    activateWindow();
}

void TFicheXMLTest::XMLTimerTimer()
{
    // Clamped at 0 so a clock set back never shows a negative time.
    const qint64 seconds = std::max<qint64>(0, StartDate.secsTo(m_clock()));
    // Hours wrap at 24: 90061 seconds (25 h 1 min 1 s) shows 01:01:01.
    LabelTimer->setText(QString::asprintf("%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                                          int(seconds % 60)));
    LabelTexte->repaint();
    repaint();
}

void TFicheXMLTest::LabelTexteClick()
{
    // Any height but 152 (96, or the local check's 104 when the time label is clicked) opens to
    // 152.
    setWindowHeight(m_height == 152 ? 96 : 152);
}

void TFicheXMLTest::LabelAcquittementClick()
{
    sandre::openWebLink(LabelAcquittement->text());
}

void TFicheXMLTest::LabelCertificatClick()
{
    sandre::openWebLink(LabelCertificat->text());
}

void TFicheXMLTest::keyPressEvent(QKeyEvent* event)
{
    // Every key stops here (Esc does not close the window). Only Esc,
    // confirmed, asks to stop; once asked, no later key takes it back.
    event->accept();
    // During the local check no key asks to stop either.
    if (m_localCheck || event->key() != Qt::Key_Escape)
        return;
    if (ui::prompts().confirm(QStringLiteral("Arrêter l'opération ?")))
        StopXML = true;
}

void TFicheXMLTest::closeEvent(QCloseEvent* event)
{
    // The check closes it; the user cannot.
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool TFicheXMLTest::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The time label always toggles the height; the text label only outside the local check.
        if (watched == LabelTimer || (watched == LabelTexte && !m_localCheck))
            LabelTexteClick();
        else if (watched == LabelAcquittement)
            LabelAcquittementClick();
        else if (watched == LabelCertificat)
            LabelCertificatClick();
    }
    // The filter never consumes events, so the labels still receive them.
    return QDialog::eventFilter(watched, event);
}

} // namespace quendal
