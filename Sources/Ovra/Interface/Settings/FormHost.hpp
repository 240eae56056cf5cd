#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "Ovra/Interface/Settings/FormBuilder.hpp"

namespace ovra {

// A form whose rows depend on data (displays, rules, key combinations): `rebuild` builds it
// afresh. The old form is deleted later, since the click that caused the rebuild may still be
// running in one of its buttons.
class FormHost : public QWidget {
public:
    using Build = std::function<void(FormBuilder& form)>;

    explicit FormHost(QWidget* parent = nullptr);
    ~FormHost() override;

    void setBuild(Build build);
    void rebuild();
    void refresh();
    QWidget* body() const { return body_; }

protected:
    // For the destructor of a subclass: drops the form while the view model it uses lives.
    void clearForm();

private:
    Build build_;
    QWidget* body_ = nullptr;
    std::unique_ptr<FormBuilder> form_;
};

}  // namespace ovra
