#include "core/context.h"

namespace kestavo {

TimerForm& TimerForm::Process() {
  // Made on first use and never destroyed, like the shared record.
  static TimerForm* const form = new TimerForm();
  return *form;
}

}  // namespace kestavo
