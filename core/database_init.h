#pragma once

// Database initialisation from the Settings menu: after the administrator check, a question and
// the administrator's right checked again at the answer, deletes every receipt and every receipt
// item in one transaction. Either both tables end empty or both keep every row.
void initialiseDatabase();
