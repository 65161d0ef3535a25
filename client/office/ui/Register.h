// The work plans and reminders in the main menu's registry.
#pragma once

namespace hostra {

class WindowRegistry;

// frmTimer (定时提醒): one window per run, loaded hidden by the main menu
// for an operator holding 定时提醒; closing it hides it, closing it while
// hidden unloads it. GzjhFrm (工作计划): the work-plan window, loaded afresh at
// each opening.
void RegisterOffice(WindowRegistry& windows);

}  // namespace hostra
