CorvaneGeometry 2 ascii
counts 8 5
attributes point 0
attributes vertex 0
attributes primitive 1
"Cd" 0 12 0 1 1 1
attributes detail 0
detail
points
0 0 0 1
0.4 0 0 1
0 0.3 0 1
0.4 0.3 0 1
0 0 0.09 1
0.4 0 0.09 1
0 0.3 0.09 1
0.4 0.3 0.09 1
primitives
1 1 4 0.55 0.6 0.7
4 5 7 6
1 1 4 0.55 0.6 0.7
0 1 5 4
1 1 4 0.55 0.6 0.7
2 6 7 3
1 1 4 0.55 0.6 0.7
0 4 6 2
1 1 4 0.55 0.6 0.7
1 3 7 5
pointgroups 0
primitivegroups 0
end
