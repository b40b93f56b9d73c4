#pragma once

// Database initialisation from the Settings menu: after the administrator check and a question,
// deletes every receipt and every receipt item in one transaction. Either both tables end empty
// or both keep every row.
void initialiseDatabase();
