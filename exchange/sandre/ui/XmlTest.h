#pragma once

// The wait window "XML" of the check of an exchange file: the time elapsed
// since it opened, the state of the check, and the two links the parser
// service returns (acknowledgement, certificate), shown when a click on the
// text or on the time enlarges the window, and opened in the browser when
// clicked. Esc, once confirmed, asks the check to stop waiting. It is shown
// without blocking the check, application-modal so that the window under it
// cannot start a second run meanwhile.

#include "exchange/sandre/core/ValidationDisplays.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QTimer;

namespace quendal {

class TFicheXMLTest : public QDialog, public sandre::ValidationWait {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // `clock` gives the current time (tests fix it); the elapsed time
    // counts from the window's creation.
    explicit TFicheXMLTest(QWidget* aOwner = nullptr, Clock clock = {});

    QLabel* LabelTimer;
    QLabel* LabelTexte;
    QLabel* LabelAcquittement;
    QLabel* LabelCertificat;
    QTimer* XMLTimer;

    // The check's side.
    void UpdateLabels(const QString& _Acquittement, const QString& _Certificat) override;
    bool GetStopXML() const override { return StopXML; }
    void showLocalCheck() override;
    void closeForReport() override;
    void bringToFront() override;

    // The window's height as the layout counts it (at the reference font):
    // 96 with the links hidden, 152 with them shown, 104 during the local
    // check.
    int windowHeight() const { return m_height; }

    // Handlers.
    void XMLTimerTimer();
    void LabelTexteClick();
    void LabelAcquittementClick();
    void LabelCertificatClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWindowHeight(int height);
    int scaled(int pixels) const;

    Clock m_clock;
    QDateTime StartDate;
    bool StopXML = false;
    bool m_localCheck = false; // Esc and clicks on the text do nothing
    bool m_closing = false;
    int m_height = 96;
    double m_scale = 1.0;
};

} // namespace quendal
