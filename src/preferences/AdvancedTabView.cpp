#include "preferences/AdvancedTabView.h"

#include "preferences/SettingsRows.h"

#include <QVBoxLayout>

namespace ambrix {

AdvancedTabView::AdvancedTabView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvancedTabView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new CustomForm(this);
    form->addSection();
    layout->addWidget(form);
    setMaximumHeight(540);
}

} // namespace ambrix
