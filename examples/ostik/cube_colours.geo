CorvaneGeometry 2 ascii
counts 8 6
attributes point 0
attributes vertex 0
attributes primitive 1
"Cd" 0 12 0 1 1 1
attributes detail 0
detail
points
-0.5 -0.5 -0.5 1
0.5 -0.5 -0.5 1
0.5 0.5 -0.5 1
-0.5 0.5 -0.5 1
-0.5 -0.5 0.5 1
0.5 -0.5 0.5 1
0.5 0.5 0.5 1
-0.5 0.5 0.5 1
primitives
1 1 4 0.25 0.45 0.85
0
3
2
1
1 1 4 0.3 0.5 0.9
4
5
6
7
1 1 4 0.15 0.3 0.6
0
1
5
4
1 1 4 0.55 0.7 0.95
1
2
6
5
1 1 4 0.2 0.38 0.75
2
3
7
6
1 1 4 0.35 0.55 0.9
3
0
4
7
pointgroups 0
primitivegroups 0
end
