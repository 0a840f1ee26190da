#pragma once

#include "core/settings/Language.h"

// The customer in front of the kiosk for tests that make the customer's screens without the
// ordering screen (which names its own order's customer while it lives): what those screens
// show and say is in the language chosen here. A new settings derivation (resetSettings) puts
// it back to the store's language, as it does for a real customer.
class TestCustomer
{
public:
    void choose(int language) { m_language.choose(language); }

private:
    CustomerLanguage m_language;
    CustomerInFront m_inFront{m_language};
};

// The one of the test program: in front from its first use on.
inline TestCustomer &testCustomer()
{
    static TestCustomer customer;
    return customer;
}
