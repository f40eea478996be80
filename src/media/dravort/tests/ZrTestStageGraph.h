#pragma once
// Hand-wired conversion graphs for tests: plane sources over caller rows, stages made and linked by the test, every
// node destroyed in reverse order of creation when the graph goes. Outputs are pulled top to bottom as a converter
// would: RequestRows (0, 0), Prepare, then GetRow for rows 0 .. height - 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ZrPxNode.h"

class CZrTestStageGraph
{
public:
    CZrTestStageGraph() = default;
    CZrTestStageGraph(const CZrTestStageGraph&) = delete;
    CZrTestStageGraph& operator=(const CZrTestStageGraph&) = delete;
    ~CZrTestStageGraph()
    {
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
            (*it)->Destroy(1);
        }
    }

    // A node from the default pool, owned by the graph.
    template <class T, class... A>
    T* Add(A&&... aArgs)
    {
        T* node = ZrPxNode_New<T>(std::forward<A>(aArgs)...);
        EXPECT_NE(node, nullptr);
        m_nodes.push_back(node);
        return node;
    }

    // A plane source over aRows rows of aPitch bytes starting at aBase (aPitch < 0: aBase is the top row of a
    // bottom-up plane).
    ZrPxPlaneSource* Plane(const uint8_t* aBase, int32_t aPitch, int32_t aWidth, int32_t aHeight, ZrPxCode aCode)
    {
        ZrPxPlaneSource* plane = Add<ZrPxPlaneSource>(aWidth, aHeight, aCode);
        plane->Bind(aBase, aPitch, nullptr);
        return plane;
    }
    // A plane of rows held by the graph, each aRowBytes long, copied from aBytes (row after row).
    ZrPxPlaneSource* Plane(const std::vector<uint8_t>& aBytes, int32_t aRowBytes, int32_t aWidth, ZrPxCode aCode)
    {
        m_planes.emplace_back(aBytes);
        const int32_t rows = aRowBytes ? static_cast<int32_t>(aBytes.size() / size_t(aRowBytes)) : 0;
        return Plane(m_planes.back().data(), aRowBytes, aWidth, rows, aCode);
    }
    template <class T>
    ZrPxPlaneSource* PlaneOf(const std::vector<T>& aValues, int32_t aWidth, int32_t aHeight, ZrPxCode aCode)
    {
        std::vector<uint8_t> bytes(aValues.size() * sizeof(T));
        std::memcpy(bytes.data(), aValues.data(), bytes.size());
        return Plane(bytes, static_cast<int32_t>(bytes.size() / size_t(aHeight)), aWidth, aCode);
    }

    // The output as a converter pulls it: aRowBytes bytes of port aPort of every row.
    static std::vector<uint8_t> Pull(ZrPxNode* aOutput, int32_t aPort, int64_t aRowBytes)
    {
        aOutput->RequestRows(0, 0);
        EXPECT_TRUE(aOutput->Prepare());
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < aOutput->GetHeight(aPort); ++y) {
            const uint8_t* row = aOutput->GetRow(y, aPort);
            EXPECT_NE(row, nullptr);
            if (row == nullptr) {
                break;
            }
            out.insert(out.end(), row, row + aRowBytes);
        }
        return out;
    }
    template <class T>
    static std::vector<T> PullAs(ZrPxNode* aOutput, int32_t aPort, int64_t aCount)
    {
        const std::vector<uint8_t> bytes = Pull(aOutput, aPort, aCount * int64_t(sizeof(T)));
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }

private:
    std::vector<ZrPxNode*> m_nodes;
    std::vector<std::vector<uint8_t>> m_planes;
};
