#include "update_gate.h"

#include <QVBoxLayout>

UpdateGate::UpdateGate(QWidget *child, QString baseUrl, bool disabled, QWidget *parent)
    : QWidget(parent), _child(child), _baseUrl(std::move(baseUrl)), _disabled(disabled)
{
    setObjectName(QStringLiteral("update_gate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (_child)
        layout->addWidget(_child);
}
