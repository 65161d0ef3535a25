// The balance list of the main menu (余额查验): every open folio with its
// room, guest, sums by kind, totals and balance in the common result window,
// optionally only those whose balance has fallen to a limit; a double-click
// on a row opens the fee window on that folio. Each folio's row comes from
// an account of its own, so a fee window on screen keeps its folio.
#pragma once

namespace hostra {

class FyxxFrm;
class ProtocolApi;

// Over the program's procedures and fee window.
void Yecy_cmd_Click();
// Over those procedures, opening the folio picked in that fee window. A run
// asked for while one fills the list is refused. Closing the list while it
// fills ends the run and opens nothing; a stop lists what was read so far,
// to pick from.
void Yecy_cmd_Click(ProtocolApi& api, FyxxFrm& feeWindow);

}  // namespace hostra
