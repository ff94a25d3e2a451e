#pragma once

#include <QLabel>

// The values another desk stored for the object a dialog edits, shown
// beside the operator's own once he chose not to replace them: "At another
// desk: score 21-15 21-18, winner BC Lyon". Hidden until then.
class TOtherDeskNote : public QLabel {
public:
    explicit TOtherDeskNote(QWidget* parent = nullptr);

    // `change` as the session describes it; shown with its heading.
    void ShowChange(const QString& change);
    // Hidden and forgotten (another object is loaded).
    void Clear();
    // What is shown, without the heading; empty while hidden.
    const QString& Change() const { return FChange; }

    static QString Heading();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FChange;
};
