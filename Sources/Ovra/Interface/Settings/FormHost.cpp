/*
 * Holds one form body at a time and replaces it with a newly built one on `rebuild`.
 */
#include "Ovra/Interface/Settings/FormHost.hpp"

#include <QVBoxLayout>

namespace ovra {

FormHost::FormHost(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

FormHost::~FormHost() { clearForm(); }

void FormHost::clearForm() {
    // Deletes the widgets at once, including old bodies still waiting for `deleteLater`.
    // Everything is left null, so the base destructor can call it again after a subclass has.
    build_ = nullptr;
    form_.reset();
    body_ = nullptr;
    deleteChildWidgets(this);
}

void FormHost::setBuild(Build build) {
    build_ = std::move(build);
    rebuild();
}

void FormHost::rebuild() {
    if (body_) {
        // Hidden and taken out of the layout now, because the old body lives on until the event
        // loop deletes it.
        body_->hide();
        layout()->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    form_ = std::make_unique<FormBuilder>(body_);
    if (build_) build_(*form_);
    form_->finish();
    layout()->addWidget(body_);
}

void FormHost::refresh() {
    if (form_) form_->refresh();
}

}  // namespace ovra
