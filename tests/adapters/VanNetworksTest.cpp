// The table of card networks is the one place a network is named: a row that repeats another's
// setting value, id or name, or hands out another network's adapter, would send a payment to the
// wrong network without any other test noticing.
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(VanNetworks, EachSettingValueIdAndNameBelongsToOneRow)
{
    QSet<int> values;
    QSet<VanNetwork> ids;
    QSet<QString> names;
    for (const VanNetworkRow &row : vanNetworks()) {
        EXPECT_NE(row.id, VanNetwork::None) << row.name;
        EXPECT_FALSE(ids.contains(row.id)) << row.name;
        ids.insert(row.id);
        EXPECT_FALSE(names.contains(QString::fromLatin1(row.name).toLower())) << row.name;
        names.insert(QString::fromLatin1(row.name).toLower());
        EXPECT_FALSE(row.VANGB.isEmpty()) << row.name;
        for (int value : row.VANGB) {
            EXPECT_NE(value, 0) << row.name; // 0 is the setting's "no network"
            EXPECT_FALSE(values.contains(value)) << row.name << " " << value;
            values.insert(value);
        }
        EXPECT_NE(QString::fromLatin1(row.returnCodes).trimmed(), QString()) << row.name;
    }
    // every network the adapters can report has its row, to the enum's end
    for (int i = int(VanNetwork::None) + 1; i < int(VanNetwork::Count); ++i)
        EXPECT_TRUE(ids.contains(VanNetwork(i))) << i;
}

TEST(VanNetworks, EachRowsAdapterIsItsOwnNetworksAndItsValuesSelectIt)
{
    for (const VanNetworkRow &row : vanNetworks()) {
        const std::unique_ptr<VanAdapter> adapter = row.newExchange();
        ASSERT_NE(adapter, nullptr) << row.name;
        EXPECT_EQ(adapter->network(), row.id) << row.name;
        // every exchange has an adapter of its own
        EXPECT_NE(row.newExchange().get(), adapter.get()) << row.name;
        for (int value : row.VANGB) {
            EXPECT_TRUE(hasVanNetwork(value)) << row.name << " " << value;
            EXPECT_EQ(newVanExchange(value)->network(), row.id) << row.name << " " << value;
            EXPECT_EQ(vanNetworkFor(value), row.id) << value;
        }
        EXPECT_EQ(networkRow(row.id), &row);
        EXPECT_EQ(networkRowNamed(QString::fromLatin1(row.name).toUpper()), &row);
    }
}

// A client another row names too would let one network's exchanges take the other's turn, abort
// its call or free its library.
TEST(VanNetworks, EachRowNamesAClientOfItsOwn)
{
    QSet<const VanClient *> clients;
    QSet<QString> libraries;
    for (const VanNetworkRow &row : vanNetworks()) {
        EXPECT_FALSE(clients.contains(&row.client)) << row.name;
        clients.insert(&row.client);
        const QString library = row.client.libraryName().toLower();
        EXPECT_FALSE(library.isEmpty()) << row.name;
        EXPECT_FALSE(libraries.contains(library)) << row.name;
        libraries.insert(library);
    }
}

// The values shops have in their Morvent.ini "VanGB" keep selecting the same network.
TEST(VanNetworks, TheSettingsValuesSelectTheirNetworks)
{
    const struct
    {
        int VANGB;
        VanNetwork id;
    } cases[] = {{1, VanNetwork::KSNET},   {2, VanNetwork::FirstData}, {3, VanNetwork::NICE},  {4, VanNetwork::JTNet},
                 {6, VanNetwork::KIS},     {16, VanNetwork::KIS},      {26, VanNetwork::KIS},  {9, VanNetwork::DAOU},
                 {10, VanNetwork::Tavrin}, {11, VanNetwork::Smartro},  {12, VanNetwork::KOVAN}};
    for (const auto &c : cases)
        EXPECT_EQ(vanNetworkFor(c.VANGB), c.id) << c.VANGB;
}

// A Vorla payment sends the taxable amount without the order's tax-free part, except under JTNet
// and the value 7 (which selects no network): the network's or value's rule, whatever else it has.
TEST(VanNetworks, OnlyJtnetAndSevenKeepTheTaxFreePartInAVorlaAmount)
{
    const struct
    {
        int VANGB;
        bool keeps;
    } cases[] = {{4, true},   {7, true},   {0, false},  {1, false},  {2, false},  {3, false},
                 {5, false},  {6, false},  {8, false},  {9, false},  {10, false}, {11, false},
                 {12, false}, {16, false}, {26, false}, {13, false}, {-1, false}};
    for (const auto &c : cases)
        EXPECT_EQ(vorlaKeepsTaxFree(c.VANGB), c.keeps) << c.VANGB;
}
