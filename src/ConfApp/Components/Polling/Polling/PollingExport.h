#pragma once
// Export macro of the polling component library (kwpolling): the entry trio and the vote classes.
#define KW_POLLING_EXPORT __attribute__((visibility("default")))
