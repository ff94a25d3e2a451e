#include "desk/ExchangeProgress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Size(qint64 bytes) {
    // "1.2 MB": the units an operator knows, one decimal.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The bar counts in thousandths: a reply may pass what an int holds.
constexpr int BarSteps = 1000;

} // namespace

TfrmExchangeProgress::TfrmExchangeProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExchangeProgress"));
    setWindowTitle(tr("Refresh"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("lblProgress"));
    // Wide enough for the longest text, so the box keeps its size as the
    // numbers grow.
    FLabel->setMinimumWidth(
        FLabel->fontMetrics().horizontalAdvance(ProgressText(999'900'000, 999'900'000)) + 24);
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("pbProgress"));
    FBar->setTextVisible(false);
    FBar->setAccessibleName(tr("Progress"));
    FCancel = new QPushButton(tr("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    FCancel->setDefault(true);
    connect(FCancel, &QPushButton::clicked, this, &TfrmExchangeProgress::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(FLabel);
    layout->addWidget(FBar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FDelay = new QTimer(this);
    FDelay->setSingleShot(true);
    connect(FDelay, &QTimer::timeout, this, &TfrmExchangeProgress::Appear);
}

QString TfrmExchangeProgress::ProgressText(qint64 received, qint64 total) {
    if (total >= 0)
        return tr("Receiving %1 of %2").arg(Size(qMin(received, total)), Size(total));
    if (received > 0)
        return tr("Receiving %1").arg(Size(received));
    return QString();
}

QString TfrmExchangeProgress::LoadingText() {
    return tr("Loading...");
}

QString TfrmExchangeProgress::Text() const {
    return FLabel->text();
}

void TfrmExchangeProgress::Start(const QString& text, int delayMs) {
    FRunning = true;
    FBar->setRange(0, 0); // busy until the reply's size is known
    FCancel->setEnabled(true);
    SetText(text);
    FDelay->start(delayMs);
}

void TfrmExchangeProgress::SetProgress(qint64 received, qint64 total) {
    const QString text = ProgressText(received, total);
    if (!text.isEmpty())
        SetText(text);
    if (total > 0) {
        FBar->setRange(0, BarSteps);
        FBar->setValue(int(qMin(received, total) * BarSteps / total));
    }
}

void TfrmExchangeProgress::SetLoading() {
    FCancel->setEnabled(false);
    FBar->setRange(0, 0);
    SetText(LoadingText());
    if (isVisible())
        repaint();
}

void TfrmExchangeProgress::SetCancellable(bool value) {
    FCancel->setEnabled(value);
}

void TfrmExchangeProgress::Finish() {
    FRunning = false;
    FDelay->stop();
    hide();
}

void TfrmExchangeProgress::reject() {
    // Closing the box is cancelling the request; the box goes when the
    // request has ended.
    if (FRunning && FCancel->isEnabled()) {
        FCancel->setEnabled(false);
        emit Cancelled();
    }
}

void TfrmExchangeProgress::SetText(const QString& text) {
    if (FLabel->text() == text)
        return;
    FLabel->setText(text);
    emit TextChanged(text);
}

void TfrmExchangeProgress::Appear() {
    if (!FRunning)
        return;
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    show();
    // The window behind is disabled, and with it its child windows: this
    // one is the way out, so it is enabled on its own.
    setEnabled(true);
    raise();
    activateWindow();
    FCancel->setFocus();
}
