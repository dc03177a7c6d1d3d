// What KELVO's registration declares to an AAX host, checked on a simulated host that recorded it. Shared by the
// AAX tests on Linux and the Windows library's test under Wine, so both hold the library to the same declaration.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AAXSimHost.h"

namespace aaxsim {

/** The method names (with arguments) of the log's calls on one object ("Collection", "EffectDescriptor"), in order. */
inline std::vector<std::string> CallsOn(SimHost& host, const std::string& object)
{
  std::vector<std::string> calls;
  for (const auto& call : host.Log().Calls())
  {
    if (call.name.rfind(object + ".", 0) == 0)
      calls.push_back(call.name.substr(object.size() + 1) + (call.args.empty() ? "" : " " + call.args));
  }
  return calls;
}

/** One effect with KELVO's names, category, ids, procedures, manufacturer and version, declared in this order. */
inline void ExpectKELVOIdentity(SimHost& host)
{
  EXPECT_EQ(host.PluginDefinition(), static_cast<IACFPluginDefinition*>(&host));
  ASSERT_EQ(host.Effects().size(), 1u);
  EXPECT_EQ(host.Effects()[0].first, "com.Corvane.aax.KELVO");
  const SimEffectDescriptor& effect = *host.Effects()[0].second;
  EXPECT_EQ(effect.Names(), (std::vector<std::string>{"KELVO", "KELVO"}));
  EXPECT_EQ(host.PackageNames(), (std::vector<std::string>{"KELVO", "KELVO"}));
  EXPECT_EQ(effect.Categories(), std::vector<uint32_t>{0x200});
  EXPECT_EQ(host.ManufacturerName(), "Crvn");
  EXPECT_EQ(host.PackageVersion(), 0x10000u);
  EXPECT_NE(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
  EXPECT_NE(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
  EXPECT_TRUE(host.Assertions().empty());
  EXPECT_TRUE(host.Traces().empty());

  // The collection's operations in the order of their first use, and the descriptor's.
  EXPECT_EQ(CallsOn(host, "Collection"),
            (std::vector<std::string>{"NewDescriptor", "AddPackageName \"KELVO\"", "AddPackageName \"KELVO\"",
                                      "AddEffect \"com.Corvane.aax.KELVO\"", "SetManufacturerName \"Crvn\"",
                                      "SetPackageVersion 0x10000"}));
  EXPECT_EQ(CallsOn(host, "EffectDescriptor"),
            (std::vector<std::string>{"AddName \"KELVO\"", "AddName \"KELVO\"", "AddCategory 0x200",
                                      "NewComponentDescriptor", "AddComponent 0", "NewComponentDescriptor",
                                      "AddComponent 1", "AddProcPtr 0", "AddProcPtr 1"}));
}

/** Two components, mono in then stereo in, each stereo out with its type ids, and no node but the transport. */
inline void ExpectKELVOComponents(SimHost& host)
{
  ASSERT_EQ(host.Effects().size(), 1u);
  const auto& components = host.Effects().at(0).second->Components();
  struct Row
  {
    AAX_EStemFormat input;
    const char* nativeID;
    const char* audioSuiteID;
  };
  const Row rows[] = {{AAX_eStemFormat_Mono, "IEF1", "IEA1"}, {AAX_eStemFormat_Stereo, "IEF2", "IEA2"}};
  ASSERT_EQ(components.size(), std::size(rows));
  for (size_t i = 0; i < components.size(); ++i)
  {
    SCOPED_TRACE("component " + std::to_string(i));
    const SimComponentDescriptor& comp = *components[i];
    const SimPropertyMap& properties = *comp.ProcProperties();
    EXPECT_EQ(properties.Get(AAX_eProperty_InputStemFormat), rows[i].input);
    EXPECT_EQ(properties.Get(AAX_eProperty_OutputStemFormat), AAX_eStemFormat_Stereo);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_PlugInID_Native))), rows[i].nativeID);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_PlugInID_AudioSuite))),
              rows[i].audioSuiteID);
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_ManufacturerID))), "Crvn");
    EXPECT_EQ(FourCCText(static_cast<AAX_CTypeID>(properties.Get(AAX_eProperty_ProductID))), "KlVo");
    EXPECT_EQ(properties.Get(AAX_eProperty_CanBypass), 1);
    EXPECT_EQ(properties.Get(AAX_eProperty_LatencyContribution), 0);
    EXPECT_FALSE(properties.Has(AAX_eProperty_HybridInputStemFormat));
    EXPECT_FALSE(properties.Has(AAX_eProperty_HybridOutputStemFormat));

    // No MIDI input, output or global node: the transport is the only node.
    const auto nodes = comp.FieldsOf(Field::kMIDINode);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(nodes[0].name, "Transport");
    EXPECT_TRUE(comp.FieldsOf(Field::kMeters).empty());
    EXPECT_TRUE(comp.FieldsOf(Field::kAuxOutputStem).empty());
    EXPECT_TRUE(comp.FieldsOf(Field::kSideChain).empty());
    EXPECT_NE(comp.ProcessProc(), nullptr);
  }
}

} // namespace aaxsim
