#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class TImageList;
class TImageListPicture;

// The bar that says changes could not be delivered, with "Retry" and
// "Details" (the list of what waits).
class TWarningBar : public QWidget {
    Q_OBJECT
public:
    TWarningBar(const TImageList* smallImages, QWidget* parent = nullptr);

    // Shows the bar with the text.
    void ShowWarning(const QString& text);
    QLabel* lblWarning() const { return FLabel; }
    QPushButton* btnWarningSubmit() const { return FRetry; }
    QPushButton* btnWarningDetails() const { return FDetails; }

signals:
    void Retry();
    void Details();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TImageListPicture* FPicture;
    QLabel* FLabel;
    QPushButton* FRetry;
    QPushButton* FDetails;
};
