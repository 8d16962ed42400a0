// Opening a web page from the client's own windows and the server's request.
#pragma once

// Starts the browser on an absolute http or https URL; when it does not
// start, says "Web browser not found!" in a message box and answers false.
bool OpenUrlInBrowser(const char* url);
