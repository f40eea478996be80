// Creating the conference and the outcome of its join.
#include "ConfManage.h"

void CConfManage::OnJoinConferenceConfirm(int, const CQuenRosterInfo&, const CQuenSID&, const CQuenSID&, DWORD) {}
