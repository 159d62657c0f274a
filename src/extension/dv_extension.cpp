#include "extension/dv_extension.h"

#include "core/ascii_case.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/values.h"
#include "earth/earth_sends.h"
#include "extension/dispatcher.h"
#include "extension/labels.h"

namespace kestavo {

DVExtension::DVExtension(Context context) : context_(context) {}

std::int16_t DVExtension::ProcessCommand(std::string& CMD, const ObjectRef& frm) {
  if (CMD.empty()) return 0;

  // Outside the error rule: without a log entry or a form the command is not run and
  // the failure goes back to the host.
  if (!frm) throw Failure(kErrObjectNotSet);
  WriteLog(context_.platform.files,
           "PC: " + CMD + " : " + TextOf(frm->get("Tag"), context_.platform.locale));

  Command command{context_, *this, CMD, frm, SplitFields(CMD), {}, {}};
  command.word = LowerAscii(command.fields[0]);
  const CommandEntry* entry = FindCommand(command.word);
  if (!entry) return 0;
  // A hung Google Earth costs the whole command one bounded wait.
  earth::EarthSends sends(context_, command.word);
  // The handler guards its raising steps one by one; this guard is for what no step
  // expects, which must not reach the host.
  command.steps.run([&] { entry->handler(command); });
  return entry->result;
}

std::string DVExtension::ReturnLabel(const std::string& LBL, const std::string& /*FMT*/) const {
  const NamedAnswer* label = FindAnswer(LabelTable(), LowerAscii(LBL));
  return label ? label->answer(context_) : "";
}

std::string DVExtension::ReturnIndicator(const std::string& IND) const {
  const NamedAnswer* indicator = FindAnswer(IndicatorTable(), LowerAscii(IND));
  return indicator ? indicator->answer(context_) : "False";
}

}  // namespace kestavo
